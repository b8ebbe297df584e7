import { useSyncExternalStore } from "react";
import { CircleAlert, Info, X } from "lucide-react";

export type NoticeKind = "info" | "error";
export type NoticeAction = { label: string; run: () => void };
export type NoticeOptions = {
  /** Pressing the notice does this (and closes it), e.g. opens what it is about. */
  onPress?: () => void;
  /** A button beside the text, e.g. undo. */
  action?: NoticeAction;
  ms?: number;
};
export type Notice = { id: number; text: string; kind: NoticeKind; onPress?: () => void; action?: NoticeAction };

/** More than this many stacked notices would cover the page; the oldest leaves first. */
export const MAX_NOTICES = 3;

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
  const next: Notice[] = [
    ...notices,
    { id, text, kind, ...(options.onPress ? { onPress: options.onPress } : {}), ...(options.action ? { action: options.action } : {}) },
  ];
  for (const old of next.splice(0, Math.max(0, next.length - MAX_NOTICES))) {
    clearTimeout(timers.get(old.id));
    timers.delete(old.id);
  }
  notices = next;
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
          {n.onPress ? (
            <button
              type="button"
              className="cv-notice-text cv-linkish"
              title={n.text}
              onClick={() => {
                dismissNotice(n.id);
                n.onPress?.();
              }}
            >
              {n.text}
            </button>
          ) : (
            <span className="cv-notice-text" title={n.text}>
              {n.text}
            </span>
          )}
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
