import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { detectHost } from "./detect";
import { createHostRuntime } from "./runtime";

const root = document.documentElement;
const tick = () => new Promise((r) => setTimeout(r, 0));

let stop = () => {};
beforeEach(() => {
  localStorage.clear();
  root.removeAttribute("data-theme");
});
afterEach(() => {
  stop();
  vi.restoreAllMocks();
});

function prefersDark(dark: boolean) {
  vi.spyOn(window, "matchMedia").mockImplementation(
    (q: string) => ({ matches: dark && q === "(prefers-color-scheme: dark)" }) as MediaQueryList,
  );
}
// jsdom has no matchMedia; give it one to spy on.
window.matchMedia ??= ((q: string) => ({ matches: false, media: q }) as MediaQueryList) as typeof window.matchMedia;

describe("theme sync", () => {
  test("desktop: SetDark now and on every data-theme change", async () => {
    const call = vi.fn(async () => null);
    const host = createHostRuntime(window, detectHost({ corvane: { call } }));
    stop = host.startThemeSync();
    expect(call).toHaveBeenLastCalledWith("Client.SetDark", false);
    root.setAttribute("data-theme", "dark");
    await tick();
    expect(call).toHaveBeenLastCalledWith("Client.SetDark", true);
    root.setAttribute("data-theme", "light");
    await tick();
    expect(call).toHaveBeenLastCalledWith("Client.SetDark", false);
    expect(call).toHaveBeenCalledTimes(3);
  });

  test.each([
    ["rejects", () => Promise.reject(new Error("x"))],
    ["throws", () => { throw new Error("x"); }],
  ])("a theme call that %s only warns", async (_, call) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const host = createHostRuntime(window, detectHost({ corvane: { call } }));
    stop = host.startThemeSync();
    await tick();
    expect(warn).toHaveBeenCalledWith("无法同步窗口主题");
  });

  test("mobile: SystemBars style when the plugin exists", async () => {
    const setStyle = vi.fn(async () => {});
    const win = { Capacitor: { getPlatform: () => "ios", Plugins: { SystemBars: { setStyle } } } };
    root.setAttribute("data-theme", "dark");
    stop = createHostRuntime(window, detectHost(win)).startThemeSync();
    expect(setStyle).toHaveBeenLastCalledWith({ style: "DARK" });
    root.setAttribute("data-theme", "light");
    await tick();
    expect(setStyle).toHaveBeenLastCalledWith({ style: "LIGHT" });
  });

  test("mobile without SystemBars and a plain browser stay quiet", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const ios = { Capacitor: { getPlatform: () => "ios", Plugins: {} } };
    const stops = [ios, {}].map((w) => createHostRuntime(window, detectHost(w)).startThemeSync());
    stop = () => stops.forEach((s) => s());
    root.setAttribute("data-theme", "dark");
    await tick();
    expect(warn).not.toHaveBeenCalled();
  });
});

describe("theme at start", () => {
  const desktop = () => createHostRuntime(window, detectHost({ corvane: { call: async () => null } }));

  test.each([
    ["client, nothing stored, system dark", desktop, null, true, "dark"],
    ["client, stored light, system dark", desktop, "light", true, null],
    ["client, nothing stored, system light", desktop, null, false, null],
    ["plain browser, system dark", () => createHostRuntime(window, detectHost({})), null, true, null],
  ])("%s", (_, make, stored, dark, theme) => {
    if (stored) localStorage.setItem("cv.theme", stored);
    prefersDark(dark);
    make().applyStartTheme();
    expect(root.getAttribute("data-theme")).toBe(theme);
  });
});
