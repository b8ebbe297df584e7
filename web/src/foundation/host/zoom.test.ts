import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { detectHost } from "./detect";
import { createHostRuntime } from "./runtime";
import { normaliseZoom, storedZoom } from "./zoom";

const desktopWin = (call: (...a: unknown[]) => Promise<unknown>) => ({ corvane: { call } });
const androidWin = { Capacitor: { getPlatform: () => "android", Plugins: { ClientUpdate: {} } } };

function desktop(call = vi.fn(async (..._: unknown[]) => null as unknown)) {
  return { call, host: createHostRuntime(window, detectHost(desktopWin(call))) };
}
const android = () => createHostRuntime(window, detectHost(androidWin));
const plain = () => createHostRuntime(window, detectHost({}));

const root = document.documentElement;
const zoomEvents = vi.fn();

beforeEach(() => {
  localStorage.clear();
  root.removeAttribute("style");
  window.addEventListener("cv.client.zoom", zoomEvents);
});
afterEach(() => {
  window.removeEventListener("cv.client.zoom", zoomEvents);
  zoomEvents.mockReset();
});

const press = (key: string, init: KeyboardEventInit = { ctrlKey: true }) => {
  const e = new KeyboardEvent("keydown", { key, cancelable: true, bubbles: true, ...init });
  document.body.dispatchEvent(e);
  return e;
};

describe("zoom values", () => {
  test.each([
    // stored text, desktop, mobile
    ["abc", 100, 100],
    ["0", 100, 100],
    [null, 100, 100],
    ["", 100, 100],
    ["147", 150, 120],
    ["74", 80, 80],
    ["145", 150, 120],
    ["84", 80, 80],
    ["115", 120, 120],
    ["-20", 80, 80],
    ["Infinity", 100, 100],
  ])("stored %j starts at %i on the desktop and %i on mobile", (text, onDesktop, onMobile) => {
    expect(storedZoom(text, 150)).toBe(onDesktop);
    expect(storedZoom(text, 120)).toBe(onMobile);
  });

  test("restore stores the normalised value, calls the host and fires the event", async () => {
    localStorage.setItem("cv.client.zoom", "147");
    const { call, host } = desktop();
    host.restoreZoom();
    expect(host.getZoom()).toBe(150);
    expect(localStorage.getItem("cv.client.zoom")).toBe("150");
    expect(call).toHaveBeenCalledWith("Client.SetZoom", 150);
    expect(zoomEvents).toHaveBeenCalledTimes(1);
    await Promise.resolve();
    expect(root.style.getPropertyValue("--client-zoom")).toBe("");
  });

  test("mobile zooms by style, bounded at 120", () => {
    localStorage.setItem("cv.client.zoom", "147");
    const host = android();
    host.restoreZoom();
    expect(host.getZoom()).toBe(120);
    expect(root.style.getPropertyValue("--client-zoom")).toBe("1.2");
  });

  test("a failed host zoom falls back to style zoom", async () => {
    const { host } = desktop(vi.fn(async () => Promise.reject(new Error("no"))));
    host.setZoom(110);
    await vi.waitFor(() => expect(root.style.getPropertyValue("--client-zoom")).toBe("1.1"));
  });

  test("a stale failure does not stack style zoom on a host zoom that applied", async () => {
    let fail!: (e: Error) => void;
    const call = vi
      .fn<(...a: unknown[]) => Promise<unknown>>()
      .mockImplementationOnce(() => new Promise((_, reject) => (fail = reject)))
      .mockResolvedValue(null);
    const { host } = desktop(call);
    host.setZoom(110);
    host.setZoom(120);
    await Promise.resolve();
    fail(new Error("late"));
    await new Promise((r) => setTimeout(r, 0));
    expect(root.style.getPropertyValue("--client-zoom")).toBe("");
  });

  test("a plain browser does nothing", () => {
    const host = plain();
    host.setZoom(130);
    host.restoreZoom();
    expect(host.getZoom()).toBe(100);
    expect(localStorage.getItem("cv.client.zoom")).toBeNull();
    expect(zoomEvents).not.toHaveBeenCalled();
  });

  test("rounds halves up", () => {
    expect([125, 124.9, 85, 95].map((v) => normaliseZoom(v, 150))).toEqual([130, 120, 90, 100]);
  });
});

describe("zoom keys", () => {
  let stop = () => {};
  afterEach(() => stop());

  test.each([
    ["=", { ctrlKey: true }, 110],
    ["+", { ctrlKey: true }, 110],
    ["-", { ctrlKey: true }, 90],
    ["0", { metaKey: true }, 100],
    ["+", { metaKey: true }, 110],
  ])("%s with %o", (key, mods, zoom) => {
    const { host } = desktop();
    stop = host.installZoomKeys();
    const e = press(key, mods);
    expect(e.defaultPrevented).toBe(true);
    expect(host.getZoom()).toBe(zoom);
  });

  test.each([
    ["Alt held", "+", { ctrlKey: true, altKey: true }],
    ["composing", "+", { ctrlKey: true, isComposing: true }],
    ["no modifier", "+", {}],
    ["another key", "p", { ctrlKey: true }],
  ])("%s is ignored", (_, key, mods) => {
    const { call, host } = desktop();
    stop = host.installZoomKeys();
    const e = press(key, mods);
    expect(e.defaultPrevented).toBe(false);
    expect(call).not.toHaveBeenCalled();
    expect(zoomEvents).not.toHaveBeenCalled();
  });

  test("Ctrl + at 150 stays 150 and still stores and fires", () => {
    const { call, host } = desktop();
    stop = host.installZoomKeys();
    host.setZoom(150);
    localStorage.removeItem("cv.client.zoom");
    zoomEvents.mockReset();
    call.mockClear();
    press("+");
    expect(host.getZoom()).toBe(150);
    expect(localStorage.getItem("cv.client.zoom")).toBe("150");
    expect(call).toHaveBeenCalledWith("Client.SetZoom", 150);
    expect(zoomEvents).toHaveBeenCalledTimes(1);
  });

  test("keys are caught before the page's own handlers", () => {
    const { host } = desktop();
    stop = host.installZoomKeys();
    const pageHandler = vi.fn((e: KeyboardEvent) => e.stopPropagation());
    document.body.addEventListener("keydown", pageHandler);
    press("=");
    document.body.removeEventListener("keydown", pageHandler);
    expect(pageHandler).toHaveBeenCalled();
    expect(host.getZoom()).toBe(110);
  });

  test("a plain browser ignores them", () => {
    const host = plain();
    stop = host.installZoomKeys();
    const e = press("+");
    expect(e.defaultPrevented).toBe(false);
    expect(host.getZoom()).toBe(100);
  });
});
