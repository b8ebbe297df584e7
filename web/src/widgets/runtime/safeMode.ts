// Safe mode: the desktop host reloads the page with "?safe-mode=1" when the page stopped
// answering or its web process ended, so display code that took the thread down cannot do
// it again at once. Every display-code frame then waits for its own "恢复运行" click; a
// click holds until the page loads again. Other clients never set the parameter.
import { notify } from "../../foundation/display/notices";

export const SAFE_MODE_PARAM = "safe-mode";
export const SAFE_MODE_NOTICE = "页面曾失去响应，已暂停自定义组件";
export const PAUSED_TEXT = "自定义组件已暂停：页面曾失去响应";
export const RESUME_LABEL = "恢复运行";

let safe = false;
const resumed = new Set<string>();
const listeners = new Set<() => void>();

/** Called once at start: takes the parameter off the address and shows the notice. */
export function readSafeMode(win: Window = window): void {
  const url = new URL(win.location.href);
  if (!url.searchParams.has(SAFE_MODE_PARAM)) return;
  safe = true;
  url.searchParams.delete(SAFE_MODE_PARAM);
  win.history.replaceState(win.history.state, "", url.pathname + url.search + url.hash);
  notify(SAFE_MODE_NOTICE, "error");
}

export const isPaused = (key: string) => safe && !resumed.has(key);

export function resume(key: string): void {
  resumed.add(key);
  for (const l of listeners) l();
}

export function onResume(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Back to a fresh page, for tests. */
export function resetSafeMode(on = false): void {
  safe = on;
  resumed.clear();
}
