import { CircleCheck, CircleHelp, CircleX, TriangleAlert } from "lucide-react";

export type Level = "ok" | "warn" | "down" | "unknown";

const WORDS: Record<string, string> = {
  ok: "正常",
  warn: "注意",
  down: "异常",
  unknown: "未知",
  firing: "告警中",
  failed: "失败",
  acked: "已确认",
  resolved: "已恢复",
  queued: "排队",
  running: "运行中",
  success: "成功",
  cancelled: "取消",
};

export function statusWord(s: string | null | undefined): string {
  return (s && Object.prototype.hasOwnProperty.call(WORDS, s) ? WORDS[s] : undefined) ?? WORDS.unknown;
}

// Job and alert states borrow a health level for their colour.
export function statusLevel(s: string | null | undefined): Level {
  switch (s) {
    case "ok":
    case "success":
      return "ok";
    case "warn":
      return "warn";
    case "down":
    case "failed":
    case "firing":
      return "down";
    default:
      return "unknown";
  }
}

export function StatusLamp({ status, large, title }: { status: string | null | undefined; large?: boolean; title?: string }) {
  const level = statusLevel(status);
  return (
    <span
      className={`cv-lamp${large ? " cv-lamp-lg" : ""}`}
      data-level={level}
      title={title}
      aria-hidden="true"
    />
  );
}

export function StatusPill({ status, text }: { status: string | null | undefined; text?: string }) {
  return (
    <span className="cv-pill" data-level={statusLevel(status)}>
      <StatusLamp status={status} />
      {text ?? statusWord(status)}
    </span>
  );
}

export function StatusIcon({ status, size = 16 }: { status: string | null | undefined; size?: number }) {
  const common = { size, role: "img", className: "cv-status-icon" } as const;
  switch (status) {
    case "ok":
    case "success":
      return <CircleCheck {...common} data-level="ok" aria-label="正常" />;
    case "warn":
      return <TriangleAlert {...common} data-level="warn" aria-label="注意" />;
    case "down":
    case "failed":
      return <CircleX {...common} data-level="down" aria-label="异常" />;
    default:
      return <CircleHelp {...common} data-level="unknown" aria-label="未知" />;
  }
}
