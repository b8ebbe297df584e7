import type { ReactNode } from "react";
import { CircleCheck, CircleX, TriangleAlert } from "lucide-react";
import { relativeTime } from "../foundation/display/time";
import { statusWord } from "../foundation/display/status";
import { alertButtons, lampLevel, pillLevel, type Alert, type Level } from "./model";

const LEVEL_WORD: Record<Level, string> = { ok: "正常", warn: "注意", down: "异常" };

export function LevelIcon({ level, size = 18 }: { level: Level; size?: number }) {
  const common = { size, role: "img", className: "cv-status-icon", "data-level": level, "aria-label": LEVEL_WORD[level] } as const;
  if (level === "ok") return <CircleCheck {...common} />;
  if (level === "down") return <CircleX {...common} />;
  return <TriangleAlert {...common} />;
}

export function AlertLamp({ alert }: { alert: Alert }) {
  return <LevelIcon level={lampLevel(alert)} />;
}

export function AlertPill({ status }: { status: string | undefined }) {
  const level = pillLevel(status);
  return (
    <span className="cv-pill" data-level={level}>
      <span className="cv-lamp" data-level={level} aria-hidden="true" />
      {statusWord(status)}
    </span>
  );
}

/** Status pill, creation time and the 确认 / 关闭 buttons at the end of an alert row. */
export function AlertSide({
  alert,
  busy,
  onChange,
  extra,
}: {
  alert: Alert;
  busy: boolean;
  onChange: (change: "ack" | "resolve") => void;
  extra?: ReactNode;
}) {
  const buttons = alertButtons(alert.status);
  return (
    <div className="cv-alert-side">
      {extra}
      <AlertPill status={alert.status} />
      <span className="cv-alert-time" title={alert.createdAt}>
        {relativeTime(alert.createdAt)}
      </span>
      <span className="cv-alert-buttons">
        {buttons.ack ? (
          <button type="button" className="cv-btn cv-btn-sm" disabled={busy} onClick={() => onChange("ack")}>
            确认
          </button>
        ) : null}
        {buttons.resolve ? (
          <button type="button" className="cv-btn cv-btn-sm" disabled={busy} onClick={() => onChange("resolve")}>
            关闭
          </button>
        ) : null}
      </span>
    </div>
  );
}
