import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { detectHost, PLAIN_BROWSER } from "./detect";
import {
  alertNotice,
  createNotifier,
  notificationPath,
  readNotifySettings,
  runNotice,
  writeNotifySettings,
} from "./notifications";

const desktop = (call = vi.fn(async () => null)) => ({ call, info: detectHost({ corvane: { call } }) });
const notice = { key: "alert:a1", body: "告警：CPU 过高", path: "/projects/p1/alerts" };

let focused = false;
beforeEach(() => {
  localStorage.clear();
  focused = false;
  vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("what a notification says", () => {
  test.each([
    ["first firing in a project", { id: "a1", projectId: "p1", status: "firing", count: 1, title: "CPU 过高" }, notice],
    ["first firing, no project", { id: 7, status: "firing", count: 1, title: "磁盘" }, { key: "alert:7", body: "告警：磁盘", path: "/alerts" }],
    ["second firing", { id: "a1", status: "firing", count: 2, title: "CPU" }, null],
    ["resolved", { id: "a1", status: "resolved", count: 1, title: "CPU" }, null],
  ])("alert: %s", (_n, data, want) => expect(alertNotice(data)).toEqual(want));

  test.each([
    [{ kind: "waiting", sessionId: "s 1", projectId: "", title: "重启服务" }, "Agent 等待你确认：重启服务", "/agent?session=s%201"],
    [{ kind: "finished", sessionId: "s2", projectId: "p1", title: "新会话" }, "Agent 已完成：新会话", "/projects/p1/agent?session=s2"],
  ] as const)("agent run %#", (run, body, path) => expect(runNotice(run)).toEqual({ key: "session:" + run.sessionId, body, path }));

  test.each([
    ["/projects/p1/alerts", "/projects/p1/alerts"],
    ["//evil.example/x", null],
    ["https://evil.example/", null],
    ["/\\evil.example", null],
    [42, null],
  ])("activation path %s", (detail, want) => expect(notificationPath(detail)).toBe(want));
});

describe("settings", () => {
  test("on by default in the desktop window, off in a browser; only in the background by default", () => {
    expect(readNotifySettings(window, desktop().info)).toEqual({ enabled: true, onlyInBackground: true });
    expect(readNotifySettings(window, PLAIN_BROWSER)).toEqual({ enabled: false, onlyInBackground: true });
    writeNotifySettings(window, { enabled: false, onlyInBackground: false });
    expect(readNotifySettings(window, desktop().info)).toEqual({ enabled: false, onlyInBackground: false });
  });
});

describe("the notifier", () => {
  test("the desktop host gets one call per alert or session within 60 s, only while the window is in the background", () => {
    const { call, info } = desktop();
    let now = 1_000_000;
    const n = createNotifier(window, info, () => now);

    focused = true;
    expect(n.raise(notice)).toBe(false);
    focused = false;
    expect(n.raise(notice)).toBe(true);
    expect(call).toHaveBeenCalledWith("Client.Notify", { id: "alert:a1", title: "Corvane", body: "告警：CPU 过高", action: "/projects/p1/alerts" });
    now += 59_999;
    expect(n.raise(notice)).toBe(false);
    expect(n.raise({ ...notice, key: "session:s1" })).toBe(true);
    now += 1;
    expect(n.raise(notice)).toBe(true);
    expect(call).toHaveBeenCalledTimes(3);

    writeNotifySettings(window, { enabled: true, onlyInBackground: false });
    focused = true;
    expect(n.raise({ ...notice, key: "alert:a2" })).toBe(true);
    writeNotifySettings(window, { enabled: false, onlyInBackground: false });
    expect(n.raise({ ...notice, key: "alert:a3" })).toBe(false);
    expect(call).toHaveBeenCalledTimes(4);
  });

  test("a host that refuses the call changes nothing for the page", async () => {
    const { info } = desktop(vi.fn(async () => Promise.reject(new Error("no such operation"))));
    expect(createNotifier(window, info).raise(notice)).toBe(true);
    await Promise.resolve();
  });

  test("a plain browser shows a Notification only with permission, and a click opens the path", () => {
    const shown: { title: string; options: NotificationOptions; onclick: (() => void) | null; close: () => void }[] = [];
    class FakeNotification {
      static permission = "default";
      onclick: (() => void) | null = null;
      close = vi.fn();
      constructor(
        public title: string,
        public options: NotificationOptions,
      ) {
        shown.push(this);
      }
    }
    vi.stubGlobal("Notification", FakeNotification);
    writeNotifySettings(window, { enabled: true, onlyInBackground: true });
    const n = createNotifier(window, PLAIN_BROWSER);
    expect(n.raise(notice)).toBe(false);
    FakeNotification.permission = "granted";
    expect(n.raise(notice)).toBe(true);
    expect(shown.map((s) => [s.title, s.options.body])).toEqual([["Corvane", "告警：CPU 过高"]]);

    const opened = vi.fn();
    window.addEventListener("cv.notification", (e) => opened((e as CustomEvent).detail), { once: true });
    shown[0].onclick?.();
    expect(opened).toHaveBeenCalledWith("/projects/p1/alerts");
    expect(shown[0].close).toHaveBeenCalled();
  });
});
