import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  CHECK_EVENT,
  createUpdateController,
  describeUpdate,
  formatSize,
  toUpdateState,
  type UpdateAction,
  type UpdateState,
} from "./update";

const st = (phase: string, extra: Partial<UpdateState> = {}): UpdateState => ({
  phase,
  version: "",
  notes: "",
  received: 0,
  total: 0,
  ...extra,
});

type Answer = unknown | Promise<unknown> | Error;

// A fake host: `reply` decides every answer from the action and the call count.
function setup(reply: (action: UpdateAction, n: number) => Answer) {
  const calls: UpdateAction[] = [];
  const events = new EventTarget();
  const visibility = Object.assign(new EventTarget(), { hidden: false });
  const c = createUpdateController({
    call: async (action) => {
      calls.push(action);
      const a = await reply(action, calls.length);
      if (a instanceof Error) throw a;
      return a;
    },
    events,
    visibility,
  });
  const phase = () => c.shown()?.phase ?? null;
  return { c, calls, events, visibility, phase };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

function deferred() {
  let resolve!: (v: unknown) => void;
  const promise = new Promise<unknown>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("automatic and manual checks", () => {
  test.each(["current", "failed", "disabled"])("an automatic check ending in %s stays closed", async (end) => {
    const h = setup(() => st(end));
    h.c.automaticCheck();
    expect(h.phase()).toBeNull();
    await flush();
    expect(h.calls).toEqual(["check"]);
    expect(h.phase()).toBeNull();
  });

  test.each(["current", "failed", "disabled"])("a manual check ending in %s opens with it", async (end) => {
    const h = setup(() => st(end));
    h.c.manualCheck();
    expect(h.phase()).toBe("checking");
    await flush();
    expect(h.phase()).toBe(end);
  });

  test.each([
    ["a rejected call", new Error("bridge gone")],
    ["an answer that is not a state", null],
  ])("%s counts as failed", async (_, answer) => {
    const h = setup(() => answer);
    h.c.manualCheck();
    await flush();
    expect(h.phase()).toBe("failed");
  });

  test("an automatic check that finds an update opens, and the next check in it is manual", async () => {
    const h = setup((_, n) => (n === 1 ? st("available", { version: "0.2.0" }) : st("current")));
    h.c.automaticCheck();
    await flush();
    expect(h.c.shown()).toMatchObject({ phase: "available", version: "0.2.0" });
    void h.c.request("check");
    expect(h.phase()).toBe("checking");
    await flush();
    expect(h.phase()).toBe("current");
  });

  test("automatic checks are skipped while hidden or while the dialog is open", async () => {
    const h = setup(() => st("current"));
    h.visibility.hidden = true;
    h.c.automaticCheck();
    h.visibility.hidden = false;
    h.c.manualCheck();
    await flush();
    h.c.automaticCheck();
    await flush();
    expect(h.calls).toEqual(["check"]);
    expect(h.phase()).toBe("current");
  });

  test("while the host stays ready, each later automatic check reopens the dialog", async () => {
    const h = setup(() => st("ready", { version: "0.2.0" }));
    h.c.start();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.phase()).toBe("ready");
    h.c.close(); // 稍后
    expect(h.phase()).toBeNull();
    await vi.advanceTimersByTimeAsync(24 * 60 * 60 * 1000);
    expect(h.calls).toEqual(["check", "check"]);
    expect(h.phase()).toBe("ready");
    h.c.dispose();
  });
});

describe("polling", () => {
  test("polls status every 160 ms while busy and stops outside busy", async () => {
    const h = setup((_, n) =>
      n < 3 ? st("checking") : n < 5 ? st("downloading", { received: n, total: 10 }) : st("ready"),
    );
    h.c.manualCheck();
    await flush();
    await vi.advanceTimersByTimeAsync(159);
    expect(h.calls).toEqual(["check"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.calls).toEqual(["check", "status"]);
    await vi.advanceTimersByTimeAsync(160 * 3);
    expect(h.calls).toEqual(["check", "status", "status", "status", "status"]);
    expect(h.phase()).toBe("ready");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(h.calls).toHaveLength(5);
  });

  test("keeps polling while closed, and opens when an automatic check finds an update", async () => {
    const h = setup((_, n) => (n < 3 ? st("checking") : st("available", { version: "0.2.0" })));
    h.c.automaticCheck();
    await flush();
    expect(h.phase()).toBeNull();
    await vi.advanceTimersByTimeAsync(160);
    expect(h.phase()).toBeNull();
    await vi.advanceTimersByTimeAsync(160);
    expect(h.calls).toEqual(["check", "status", "status"]);
    expect(h.phase()).toBe("available");
  });

  test("an answer is dropped when a newer request started meanwhile", async () => {
    const slow = deferred();
    const h = setup((action) => (action === "check" ? slow.promise : st("current")));
    h.c.manualCheck();
    void h.c.request("status");
    await flush();
    expect(h.phase()).toBe("current");
    slow.resolve(st("available", { version: "9.9.9" }));
    await flush();
    expect(h.phase()).toBe("current");
  });

  test("cancel during a download shows 正在取消, polls, and closes on cancelled", async () => {
    const host = { phase: "available" };
    const h = setup((action) => {
      if (action === "download") host.phase = "downloading";
      else if (action === "cancel") host.phase = "cancelling";
      else if (action === "status" && host.phase === "cancelling") host.phase = "cancelled";
      return st(host.phase, { version: "0.2.0", total: 3_145_728 });
    });
    h.c.manualCheck();
    await flush();
    void h.c.request("download");
    expect(h.phase()).toBe("downloading");
    await flush();
    void h.c.request("cancel");
    expect(h.phase()).toBe("cancelling");
    expect(describeUpdate(h.c.shown()!, "desktop").heading).toBe("正在取消");
    await flush();
    expect(h.phase()).toBe("cancelling");
    await vi.advanceTimersByTimeAsync(160);
    expect(h.calls).toEqual(["check", "download", "cancel", "status"]);
    expect(h.phase()).toBeNull();
  });
});

describe("triggers", () => {
  test("after a reload during a host download the first automatic check opens with the progress", async () => {
    const h = setup(() => st("downloading", { version: "0.2.0", received: 1_048_576, total: 3_145_728 }));
    h.c.start();
    await vi.advanceTimersByTimeAsync(9_999);
    expect(h.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.calls).toEqual(["check"]);
    const view = describeUpdate(h.c.shown()!, "desktop");
    expect(view.heading).toBe("正在下载更新");
    expect(view.downloadLine).toEqual({ size: "1.00 MB / 3.00 MB", percent: "33%" });
    await vi.advanceTimersByTimeAsync(160);
    expect(h.calls).toEqual(["check", "status"]);
    h.c.dispose();
  });

  test("becoming visible checks once, and the 10 s check then does not repeat it", async () => {
    const h = setup(() => st("current"));
    h.visibility.hidden = true;
    h.c.start();
    h.visibility.dispatchEvent(new Event("visibilitychange"));
    expect(h.calls).toEqual([]);
    h.visibility.hidden = false;
    h.visibility.dispatchEvent(new Event("visibilitychange"));
    await flush();
    h.visibility.dispatchEvent(new Event("visibilitychange"));
    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.calls).toEqual(["check"]);
    h.c.dispose();
  });

  test("the cv.checkUpdate event is a manual check, shown at once", async () => {
    const h = setup(() => st("current"));
    h.c.start();
    h.events.dispatchEvent(new Event(CHECK_EVENT));
    expect(h.phase()).toBe("checking");
    await flush();
    expect(h.phase()).toBe("current");
    h.c.dispose();
  });

  test("dispose stops triggers and polling and voids outstanding answers", async () => {
    const slow = deferred();
    const h = setup(() => slow.promise);
    h.c.start();
    h.c.manualCheck();
    const seen = vi.fn();
    h.c.subscribe(seen);
    h.c.dispose();
    slow.resolve(st("checking"));
    h.events.dispatchEvent(new Event(CHECK_EVENT));
    await vi.advanceTimersByTimeAsync(2 * 24 * 60 * 60 * 1000);
    expect(h.calls).toEqual(["check"]);
    expect(seen).not.toHaveBeenCalled();
  });
});

describe("dialog contents", () => {
  test.each([
    ["checking", "正在检查更新", null, ["取消检查:cancel"]],
    ["current", "已是最新版本", null, ["关闭:close"]],
    ["downloading", "正在下载更新", null, ["取消下载:cancel"]],
    ["verifying", "正在校验安装包", null, []],
    [
      "ready",
      "更新已就绪",
      "签名校验已通过。重启后即可使用新版，也可以留到下次启动时生效。",
      ["稍后:close", "立即重启:install"],
    ],
    ["failed", "更新未完成", "网络连接或安装包校验遇到问题，请检查网络后重试。", ["关闭:close", "重新检查:check"]],
    ["disabled", "当前无法自动更新", "请确认应用安装目录可写，或从官网下载新版安装包。", ["关闭:close"]],
    ["cancelling", "正在取消", null, []],
    ["cancelled", "已取消", null, ["关闭:close"]],
  ])("%s on the desktop", (phase, heading, text, buttons) => {
    const view = describeUpdate(st(phase), "desktop");
    expect(view.heading).toBe(heading);
    expect(view.text).toBe(text);
    expect(view.buttons.map((b) => b.label + ":" + b.does)).toEqual(buttons);
  });

  test("ready on Android installs", () => {
    const view = describeUpdate(st("ready"), "android");
    expect(view.heading).toBe("安装包已就绪");
    expect(view.text).toBe("签名校验已通过。点击安装后，请在系统窗口中确认。");
    expect(view.buttons.map((b) => b.label)).toEqual(["稍后", "立即安装"]);
  });

  test.each([
    ["", 0, "点击下载后将自动校验更新包，确认后再重启或安装。", "下载更新"],
    ["  \n修复若干问题\n  ", 3_145_728, "修复若干问题", "下载更新 · 3.00 MB"],
  ])("available with notes %j", (notes, total, text, primary) => {
    const view = describeUpdate(st("available", { notes, total, version: "0.2.0" }), "desktop");
    expect(view.heading).toBe("发现新版本");
    expect(view.text).toBe(text);
    expect(view.buttons.map((b) => b.label)).toEqual(["稍后", primary]);
    expect(view.buttons[1]).toMatchObject({ does: "download", primary: true, icon: "download" });
    expect(view.nextVersion).toBe("0.2.0");
    expect(view.icon).toBe("download");
  });

  test("long notes keep their first 1500 characters without splitting a character", () => {
    const notes = "😀".repeat(1600);
    const text = describeUpdate(st("available", { notes }), "desktop").text!;
    expect(Array.from(text)).toHaveLength(1500);
    expect(text).toBe("😀".repeat(1500));
  });

  test.each([
    // received, total, bar percent, line
    [0, 0, null, { size: "正在连接下载服务器", percent: null }],
    [1_048_576, 3_145_728, 33, { size: "1.00 MB / 3.00 MB", percent: "33%" }],
    [2_097_152, 0, null, { size: "2.00 MB", percent: null }],
    [0, 3_145_728, 0, { size: "0.00 MB / 3.00 MB", percent: "0%" }],
    [4_000_000, 3_145_728, 100, { size: "3.81 MB / 3.00 MB", percent: "100%" }],
  ])("downloading %i of %i", (received, total, percent, line) => {
    const view = describeUpdate(st("downloading", { received, total }), "desktop");
    expect(view.progress).toEqual({ percent });
    expect(view.downloadLine).toEqual(line);
  });

  test.each([
    ["checking", "busy", true],
    ["verifying", "busy", true],
    ["failed", "warn", false],
    ["disabled", "warn", false],
    ["current", "done", false],
    ["ready", "done", false],
  ])("%s shows the %s icon, progress bar %s", (phase, icon, bar) => {
    const view = describeUpdate(st(phase, { received: 5, total: 10 }), "desktop");
    expect(view.icon).toBe(icon);
    expect(view.progress !== null).toBe(bar);
    if (phase !== "downloading" && bar) expect(view.progress).toEqual({ percent: null });
  });

  test("sizes and host answers", () => {
    expect(formatSize(1_048_576)).toBe("1.00 MB");
    expect(toUpdateState({ phase: "downloading", version: "0.2.0" })).toEqual(
      st("downloading", { version: "0.2.0" }),
    );
    expect(toUpdateState("downloading")).toBeNull();
  });
});
