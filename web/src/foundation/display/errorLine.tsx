import { CircleAlert } from "lucide-react";

export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return "发生未知错误";
}

export function ErrorLine({ error, message }: { error?: unknown; message?: string }) {
  const text = message ?? errorMessage(error);
  return (
    <div className="cv-error-line" role="alert">
      <CircleAlert size={16} aria-hidden="true" />
      <span>{text}</span>
    </div>
  );
}
