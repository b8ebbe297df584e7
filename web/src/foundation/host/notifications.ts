// Desktop notifications: a newly firing alert, an agent run waiting for the
// user or finished. The desktop host shows them through "Client.Notify"; a
// plain browser through the Notification API once the user allowed it.
import { callBridge } from "./calls";
import type { HostInfo } from "./detect";

export const NOTIFY_KEY = "cv.notify";
export const NOTIFY_BACKGROUND_KEY = "cv.notify.background";
/** Fired with a page path as detail when a notification is activated. */
export const NOTIFICATION_EVENT = "cv.notification";
export const NOTIFY_SETTINGS_EVENT = "cv.notify.settings";
export const REPEAT_MS = 60_000;
export const NOTIFY_TITLE = "Corvane";

export type NotifySettings = { enabled: boolean; onlyInBackground: boolean };

/** What a notification says and where activating it leads. */
export type DesktopNotice = { key: string; body: string; path: string };

export function alertNotice(d: Record<string, unknown>): DesktopNotice | null {
  if (d.status !== "firing" || d.count !== 1) return null;
  const title = typeof d.title === "string" ? d.title : "";
  const id = typeof d.id === "string" || typeof d.id === "number" ? String(d.id) : title;
  const project = typeof d.projectId === "string" && d.projectId ? d.projectId : "";
  const path = project ? `/projects/${encodeURIComponent(project)}/alerts` : "/alerts";
  return { key: "alert:" + id, body: "告警：" + title, path };
}

export type RunNotice = { kind: "waiting" | "finished"; sessionId: string; projectId: string; title: string };

export function runNotice(r: RunNotice): DesktopNotice {
  const base = r.projectId ? `/projects/${encodeURIComponent(r.projectId)}/agent` : "/agent";
  return {
    key: "session:" + r.sessionId,
    body: (r.kind === "waiting" ? "Agent 等待你确认：" : "Agent 已完成：") + r.title,
    path: base + "?session=" + encodeURIComponent(r.sessionId),
  };
}

function read(win: Window, key: string): string | null {
  try {
    return win.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** On by default in the desktop window; a plain browser waits for the user. */
export function readNotifySettings(win: Window, info: HostInfo): NotifySettings {
  const enabled = read(win, NOTIFY_KEY);
  const background = read(win, NOTIFY_BACKGROUND_KEY);
  return {
    enabled: enabled === null ? info.kind === "desktop" : enabled === "on",
    onlyInBackground: background !== "off",
  };
}

export function writeNotifySettings(win: Window, s: NotifySettings): void {
  try {
    win.localStorage.setItem(NOTIFY_KEY, s.enabled ? "on" : "off");
    win.localStorage.setItem(NOTIFY_BACKGROUND_KEY, s.onlyInBackground ? "on" : "off");
  } catch {
    // Without storage the choice lasts for this page only.
  }
  win.dispatchEvent(new Event(NOTIFY_SETTINGS_EVENT));
}

/** Where notifications can go: the host, the browser (with its permission state), or nowhere. */
export function notifyChannel(win: Window, info: HostInfo): "host" | "browser" | null {
  if (info.kind === "desktop") return "host";
  if (info.kind) return null; // the mobile shells have their own
  return typeof (win as { Notification?: unknown }).Notification === "function" ? "browser" : null;
}

export type Notifier = { raise(n: DesktopNotice): boolean };

export function createNotifier(win: Window, info: HostInfo, now: () => number = Date.now): Notifier {
  const last = new Map<string, number>();
  return {
    raise(n) {
      const s = readNotifySettings(win, info);
      const channel = notifyChannel(win, info);
      if (!s.enabled || !channel) return false;
      if (s.onlyInBackground && win.document.visibilityState === "visible" && win.document.hasFocus()) return false;
      const at = now();
      const before = last.get(n.key);
      if (before !== undefined && at - before < REPEAT_MS) return false;
      if (channel === "host") {
        last.set(n.key, at);
        callBridge(info, "Client.Notify", { id: n.key, title: NOTIFY_TITLE, body: n.body, action: n.path }).catch(
          () => {},
        );
        return true;
      }
      const N = (win as unknown as { Notification: typeof Notification }).Notification;
      if (N.permission !== "granted") return false;
      last.set(n.key, at);
      try {
        const shown = new N(NOTIFY_TITLE, { body: n.body, tag: n.key });
        shown.onclick = () => {
          win.focus();
          win.dispatchEvent(new CustomEvent(NOTIFICATION_EVENT, { detail: n.path }));
          shown.close();
        };
      } catch {
        return false;
      }
      return true;
    },
  };
}

/** A path of this page, never an address elsewhere. */
export function notificationPath(detail: unknown): string | null {
  if (typeof detail !== "string" || !detail.startsWith("/") || detail.startsWith("//") || detail.includes("\\")) {
    return null;
  }
  return detail;
}
