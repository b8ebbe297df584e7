import { callBridge, callPlugin, hasPlugin } from "./calls";
import type { HostInfo } from "./detect";

export const THEME_KEY = "cv.theme";
export const THEME_WARNING = "无法同步窗口主题";
const DARK_THEME_COLOUR = "#0a0a0a";

function readStorage(win: Window, key: string): string | null {
  try {
    return win.localStorage.getItem(key);
  } catch {
    return null;
  }
}

// The early document script already applied a stored "dark"; in a client host
// the system preference decides when nothing is stored.
export function applyStartTheme(win: Window, info: HostInfo): void {
  if (!info.kind || readStorage(win, THEME_KEY) !== null) return;
  if (!win.matchMedia?.("(prefers-color-scheme: dark)").matches) return;
  const doc = win.document;
  doc.documentElement.setAttribute("data-theme", "dark");
  doc.querySelector('meta[name="theme-color"]')?.setAttribute("content", DARK_THEME_COLOUR);
}

export function sendTheme(info: HostInfo, dark: boolean): Promise<unknown> {
  if (info.bridge) return callBridge(info, "Client.SetDark", dark);
  if (hasPlugin(info, "SystemBars")) {
    return callPlugin(info, "SystemBars", "setStyle", { style: dark ? "DARK" : "LIGHT" });
  }
  return Promise.resolve();
}

export function startThemeSync(win: Window, info: HostInfo): () => void {
  if (!info.kind) return () => {};
  const root = win.document.documentElement;
  const sync = () => {
    const dark = root.getAttribute("data-theme") === "dark";
    sendTheme(info, dark).catch(() => console.warn(THEME_WARNING));
  };
  sync();
  const observer = new MutationObserver(sync);
  observer.observe(root, { attributes: true, attributeFilter: ["data-theme"] });
  return () => observer.disconnect();
}
