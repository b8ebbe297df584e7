import { useSyncExternalStore } from "react";
import { CircleAlert, Info, X } from "lucide-react";

export type NoticeKind = "info" | "error";
export type NoticeAction = { label: string; run: () => void };
export type Notice = { id: number; text: string; kind: NoticeKind; action?: NoticeAction };
export type NoticeOptions = { action?: NoticeAction; ms?: number };

export const ERROR_NOTICE_MS = 5200;
export const INFO_NOTICE_MS = 2800;

let notices: Notice[] = [];
let seq = 0;
const timers = new Map<number, ReturnType<typeof setTimeout>>();
const listeners = new Set<() => void>();

function emit() {
  for (const l of listeners) l();
}

export function dismissNotice(id: number) {
  const timer = timers.get(id);
  if (timer !== undefined) clearTimeout(timer);
  timers.delete(id);
  const next = notices.filter((n) => n.id !== id);
  if (next.length !== notices.length) {
    notices = next;
    emit();
  }
}

// Callable from anywhere: the store lives at module level, not in a component.
export function notify(text: string, kind: NoticeKind = "info", options: NoticeOptions = {}): number {
  const id = ++seq;
  notices = [...notices, { id, text, kind, ...(options.action ? { action: options.action } : {}) }];
  const ms = options.ms ?? (kind === "error" ? ERROR_NOTICE_MS : INFO_NOTICE_MS);
  timers.set(id, setTimeout(() => dismissNotice(id), ms));
  emit();
  return id;
}

export function currentNotices(): Notice[] {
  return notices;
}

export function clearNotices() {
  for (const t of timers.values()) clearTimeout(t);
  timers.clear();
  notices = [];
  emit();
}

function subscribe(l: () => void) {
  listeners.add(l);
  return () => listeners.delete(l);
}

export function useNotices(): Notice[] {
  return useSyncExternalStore(subscribe, currentNotices, currentNotices);
}

export function Notices() {
  const list = useNotices();
  return (
    <div className="cv-notices" role="status" aria-live="polite">
      {list.map((n) => (
        <div key={n.id} className="cv-notice" data-kind={n.kind}>
          {n.kind === "error" ? <CircleAlert size={16} aria-hidden="true" /> : <Info size={16} aria-hidden="true" />}
          <span className="cv-notice-text">{n.text}</span>
          {n.action ? (
            <button
              type="button"
              className="cv-notice-action"
              onClick={() => {
                dismissNotice(n.id);
                n.action?.run();
              }}
            >
              {n.action.label}
            </button>
          ) : null}
          <button type="button" className="cv-notice-close" aria-label="关闭" onClick={() => dismissNotice(n.id)}>
            <X size={14} aria-hidden="true" />
          </button>
        </div>
      ))}
    </div>
  );
}
