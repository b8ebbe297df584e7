// The server upgrade panel's rules: which phases are busy, when following ends, what the idle panel shows.
import { bool, obj, opt, text } from "../foundation/api/shape";

export const updateStatusShape = obj({ current: text, latest: text, available: opt(bool), phase: text, target: text, message: text, reason: text });

export type UpdateStatus = {
  current?: string;
  latest?: string;
  available?: boolean;
  phase?: string;
  target?: string;
  message?: string;
  reason?: string;
};

export const IN_PROGRESS = ["starting", "checking", "downloading", "verifying", "restarting"] as const;

/** Following an upgrade gives up after this long without any change. */
export const STALE_MS = 600_000;
export const STALE_TEXT = "升级状态暂时无法确认，请重新检查版本。";
export const POLL_MS = 2_000;

export const upgradeKey = (connectionId: string) => "cv.upgrade." + connectionId;

export function inProgress(phase: string | undefined): boolean {
  return !!phase && (IN_PROGRESS as readonly string[]).includes(phase);
}

/** A followed upgrade has reached a final answer. */
export function followEnded(s: UpdateStatus | undefined, followed: string): boolean {
  if (!s) return false;
  if (s.phase === "done" && !!s.current && s.current === s.target) return true;
  if (s.phase === "failed" || s.phase === "rolled_back") return true;
  return s.phase === "idle" && !!s.current && s.current === followed;
}

/** An upgrade started elsewhere: its target, when one is running and nothing is followed yet. */
export function adoptedTarget(s: UpdateStatus | undefined, followed: string | null): string | null {
  if (followed || !s || !inProgress(s.phase) || !s.target) return null;
  return s.target;
}

export function busyText(s: UpdateStatus | undefined, lastQueryFailed: boolean): string {
  if (lastQueryFailed) return "等待服务重新连接…";
  if (s && inProgress(s.phase) && s.message) return s.message;
  return "正在确认升级进度…";
}

export type IdleLine =
  | { kind: "reason"; text: string }
  | { kind: "failed"; text: string }
  | { kind: "done"; text: string }
  | { kind: "available"; version: string }
  | { kind: "latest" };

/** What the panel shows when nothing is being followed or sent, in order. */
export function idleLines(s: UpdateStatus | undefined): IdleLine[] {
  if (!s) return [];
  const out: IdleLine[] = [];
  if (s.reason) out.push({ kind: "reason", text: s.reason });
  const failed = s.phase === "failed" || s.phase === "rolled_back";
  const finished = s.phase === "done" && !!s.current && s.current === s.target;
  if (failed) out.push({ kind: "failed", text: s.message ?? "" });
  if (finished) out.push({ kind: "done", text: s.message ?? "" });
  if (s.available && s.latest) out.push({ kind: "available", version: s.latest });
  else if (s.latest && !finished && !failed) out.push({ kind: "latest" });
  return out;
}

export function statusPath(following: boolean): string {
  return following ? "/api/update" : "/api/update?check=1";
}

export function currentVersion(s: UpdateStatus | undefined, settingsVersion: string | undefined): string {
  return s?.current || settingsVersion || "";
}
