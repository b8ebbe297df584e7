import { Copy } from "lucide-react";
import { copyText } from "./copy";

export function CopyButton({
  value,
  label = "复制",
  okText,
  failText,
  className,
}: {
  value: string;
  label?: string;
  okText?: string;
  failText?: string;
  className?: string;
}) {
  return (
    <button
      type="button"
      className={`cv-btn cv-btn-sm${className ? ` ${className}` : ""}`}
      onClick={() => void copyText(value, okText, failText)}
    >
      <Copy size={14} aria-hidden="true" />
      {label}
    </button>
  );
}
