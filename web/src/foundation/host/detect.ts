// Where the page runs: the desktop host (bridge object), a mobile shell
// (global "Capacitor"), or a plain browser (neither).

export const CLIENT_VERSION = "0.1.19";

export type ClientKind = "desktop" | "ios" | "android";

export type HostBridge = { call(name: string, ...args: unknown[]): Promise<unknown> };

export type MobilePlugin = Record<string, unknown>;

export type MobileShell = {
  getPlatform(): string;
  Plugins: Record<string, MobilePlugin | undefined>;
};

export type HostInfo = {
  kind: ClientKind | null;
  version: string | null;
  bridge: HostBridge | null;
  mobile: MobileShell | null;
};

export const PLAIN_BROWSER: HostInfo = { kind: null, version: null, bridge: null, mobile: null };

function findBridge(win: unknown): HostBridge | null {
  const bridge = (win as { corvane?: unknown } | null)?.corvane as { call?: unknown } | undefined;
  return bridge && typeof bridge.call === "function" ? (bridge as HostBridge) : null;
}

function findMobile(win: unknown): MobileShell | null {
  const cap = (win as { Capacitor?: unknown } | null)?.Capacitor as Partial<MobileShell> | undefined;
  if (!cap || typeof cap.getPlatform !== "function") return null;
  if (!cap.Plugins || typeof cap.Plugins !== "object") return null;
  return cap as MobileShell;
}

function platformOf(mobile: MobileShell): string {
  try {
    return String(mobile.getPlatform());
  } catch {
    return "";
  }
}

// Pure: reads only the two globals, so tests can pass a fake window.
export function detectHost(win: unknown): HostInfo {
  const bridge = findBridge(win);
  const mobile = findMobile(win);
  let kind: ClientKind | null = null;
  if (bridge) kind = "desktop";
  else if (mobile && platformOf(mobile) === "ios") kind = "ios";
  else if (mobile && mobile.Plugins.ClientUpdate) kind = "android";
  if (!kind) return PLAIN_BROWSER;
  return { kind, version: CLIENT_VERSION, bridge, mobile };
}

export function mobilePlugin(info: HostInfo, name: string): MobilePlugin | null {
  return (info.mobile?.Plugins[name] as MobilePlugin | undefined) ?? null;
}
