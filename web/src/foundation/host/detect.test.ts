import { describe, expect, test } from "vitest";
import { detectHost } from "./detect";

const bridge = { call: async () => null };
type FakeWindow = Record<string, unknown>;
const capacitor = (platform: string, plugins: Record<string, unknown> = {}): FakeWindow => ({
  Capacitor: { getPlatform: () => platform, Plugins: plugins },
});

describe("detectHost", () => {
  test.each([
    ["the desktop bridge", { corvane: bridge }, "desktop"],
    ["the bridge beside a mobile shell", { corvane: bridge, ...capacitor("ios") }, "desktop"],
    ["Capacitor on iOS", capacitor("ios"), "ios"],
    ["Capacitor with ClientUpdate", capacitor("android", { ClientUpdate: {} }), "android"],
    ["Capacitor without ClientUpdate", capacitor("android", { SystemBars: {} }), null],
    ["Capacitor on the web", capacitor("web"), null],
    ["a bridge without call", { corvane: {} }, null],
    ["Capacitor without Plugins", { Capacitor: { getPlatform: (): string => "ios" } }, null],
    ["a plain browser", {}, null],
  ])("%s", (_, win: FakeWindow, kind) => {
    const info = detectHost(win);
    expect(info.kind).toBe(kind);
    expect(info.version).toBe(kind ? "0.1.19" : null);
  });

  test("a getPlatform that throws is not iOS", () => {
    const getPlatform = (): string => {
      throw new Error("x");
    };
    const win = { Capacitor: { getPlatform, Plugins: { ClientUpdate: {} } } };
    expect(detectHost(win).kind).toBe("android");
  });
});
