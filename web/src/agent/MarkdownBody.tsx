import { memo, useRef, useState, type ComponentProps, type MouseEvent } from "react";
import ReactMarkdown, { defaultUrlTransform, type Components, type Options } from "react-markdown";
import remarkGfm from "remark-gfm";
import { ImageOff } from "lucide-react";
import { getActiveConnection } from "../foundation/connections/store";
import "./markdown.css";

const DATA_IMAGE = /^data:image\//i;

/** The origin whose images load by themselves: the active server's, or the page's own for the demo. */
function ownOrigin(): string | null {
  const conn = getActiveConnection();
  if (!conn) return null;
  if (conn.kind === "demo") return window.location.origin;
  try {
    return new URL(conn.url).origin;
  } catch {
    return null;
  }
}

/** Whether an image may load without being asked: inline data, or an address on the connection's own origin. */
export function loadsByItself(src: string, origin: string | null = ownOrigin()): boolean {
  if (DATA_IMAGE.test(src)) return true;
  if (origin === null) return false;
  try {
    return new URL(src, document.baseURI).origin === origin;
  } catch {
    return false;
  }
}

// Any other address would tell its host that (and from where) the text was read, so it waits for a press.
function MarkdownImage({ node: _node, src, alt, ...props }: ComponentProps<"img"> & { node?: unknown }) {
  const [asked, setAsked] = useState(false);
  const address = typeof src === "string" ? src : "";
  if (!address) return alt ? <span className="cv-md-deadlink">{alt}</span> : null;
  if (asked || loadsByItself(address)) return <img {...props} src={address} alt={alt ?? ""} referrerPolicy="no-referrer" />;
  const load = (e: MouseEvent) => {
    // The image may sit inside a link; the press is only for the image.
    e.preventDefault();
    e.stopPropagation();
    setAsked(true);
  };
  return (
    <span className="cv-md-img-wait" title={address}>
      <ImageOff size={14} aria-hidden="true" />
      <span className="cv-md-img-alt">{alt || "图片"}</span>
      <button type="button" className="cv-btn cv-btn-sm" onClick={load}>
        加载图片
      </button>
    </span>
  );
}

// Inline images stay; every other data: target still goes the default way (dropped).
const urlTransform: Options["urlTransform"] = (url, key, node) =>
  key === "src" && node.tagName === "img" && DATA_IMAGE.test(url) ? url : defaultUrlTransform(url);

// Embedded HTML is escaped into text (no rehype-raw), and the default urlTransform drops
// javascript:, data: and other unsafe targets, leaving an empty href.
const components: Components = {
  img: MarkdownImage,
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
      <ReactMarkdown remarkPlugins={remarkPlugins} remarkRehypeOptions={remarkRehypeOptions} components={components} urlTransform={urlTransform} skipHtml={false}>
        {text}
      </ReactMarkdown>
    </div>
  );
});
