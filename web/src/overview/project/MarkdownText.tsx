import ReactMarkdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";

// Embedded HTML shows as its own text (react-markdown never renders it as markup).
const components: Components = {
  a: ({ node: _node, ...props }) => <a {...props} target="_blank" rel="noopener noreferrer" />,
  table: ({ node: _node, ...props }) => (
    <div className="cv-md-table" tabIndex={0}>
      <table {...props} />
    </div>
  ),
};

export function MarkdownText({ text }: { text: string }) {
  return (
    <div className="cv-md">
      <ReactMarkdown remarkPlugins={[remarkGfm]} components={components}>
        {text}
      </ReactMarkdown>
    </div>
  );
}
