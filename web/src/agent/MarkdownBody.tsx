import { memo, useRef, type MouseEvent } from "react";
import ReactMarkdown, { type Components, type Options } from "react-markdown";
import remarkGfm from "remark-gfm";
import "./markdown.css";

// Embedded HTML is escaped into text (no rehype-raw), and the default urlTransform drops
// javascript:, data: and other unsafe targets, leaving an empty href.
const components: Components = {
  a: ({ node: _node, href, children, ...props }) => {
    if (!href) return <span className="cv-md-deadlink">{children}</span>;
    // Footnote references stay in the text; everything else opens in a new window without referrer.
    if (href.startsWith("#")) return <a {...props} href={href} data-md-anchor="">{children}</a>;
    return (
      <a {...props} href={href} target="_blank" rel="noopener noreferrer">
        {children}
      </a>
    );
  },
  table: ({ node: _node, ...props }) => (
    <div className="cv-md-table" tabIndex={0}>
      <table {...props} />
    </div>
  ),
};

const remarkPlugins = [remarkGfm];
const remarkRehypeOptions: Options["remarkRehypeOptions"] = {
  footnoteLabel: "脚注",
  footnoteBackLabel: (n) => `返回引用 ${n + 1}`,
};

/** Markdown of agent replies and project memory: CommonMark with the GitHub extensions. */
export const MarkdownBody = memo(function MarkdownBody({ text, className }: { text: string; className?: string }) {
  const ref = useRef<HTMLDivElement>(null);
  // In-page anchors scroll inside this body; letting them change the address would count as a
  // navigation (and close the drawer).
  const onClick = (e: MouseEvent<HTMLDivElement>) => {
    const a = (e.target as HTMLElement).closest?.("a[data-md-anchor]");
    if (!a || !ref.current) return;
    e.preventDefault();
    const id = decodeURIComponent((a.getAttribute("href") ?? "").slice(1));
    const target = [...ref.current.querySelectorAll<HTMLElement>("[id]")].find((el) => el.id === id);
    target?.scrollIntoView({ block: "nearest" });
  };
  return (
    <div ref={ref} className={`cv-markdown${className ? ` ${className}` : ""}`} onClick={onClick}>
      <ReactMarkdown remarkPlugins={remarkPlugins} remarkRehypeOptions={remarkRehypeOptions} components={components} skipHtml={false}>
        {text}
      </ReactMarkdown>
    </div>
  );
});
