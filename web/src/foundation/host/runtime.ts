import { callBridge, callPlugin } from "./calls";
import type { HostInfo } from "./detect";
import { applyStartTheme, startThemeSync } from "./theme";
import { ZOOM_EVENT, ZOOM_KEY, ZOOM_DEFAULT, normaliseZoom, storedZoom, zoomForKey, zoomUpper } from "./zoom";
import type { UpdateAction } from "./update";

export type HostRuntime = {
  info: HostInfo;
  win: Window;
  zoomUpper: number;
  /** Desktop host and Android offer client updates; iOS goes through TestFlight. */
  canUpdate: boolean;
  getZoom(): number;
  setZoom(value: number): void;
  restoreZoom(): void;
  installZoomKeys(): () => void;
  applyStartTheme(): void;
  startThemeSync(): () => void;
  update(action: UpdateAction): Promise<unknown>;
};

// Everything host-specific for one window, so tests can build one per fake host.
export function createHostRuntime(win: Window, info: HostInfo): HostRuntime {
  const upper = zoomUpper(info.kind);
  let zoom = ZOOM_DEFAULT;
  let styled = false;
  let zoomCall = 0;

  const root = () => win.document.documentElement;

  function zoomByStyle(value: number) {
    const factor = String(value / 100);
    root().style.setProperty("zoom", factor);
    root().style.setProperty("--client-zoom", factor);
    styled = true;
  }

  function clearStyleZoom() {
    if (!styled) return;
    root().style.removeProperty("zoom");
    root().style.removeProperty("--client-zoom");
    styled = false;
  }

  function setZoom(value: number) {
    if (!info.kind) return;
    zoom = normaliseZoom(value, upper);
    try {
      win.localStorage.setItem(ZOOM_KEY, String(zoom));
    } catch {
      // Storage may be unavailable; the zoom still applies for this page.
    }
    if (info.bridge) {
      // Only the latest call decides, so a slow failure cannot stack a stale
      // style zoom on top of a host zoom that did apply.
      const call = ++zoomCall;
      callBridge(info, "Client.SetZoom", zoom).then(
        () => {
          if (call === zoomCall) clearStyleZoom();
        },
        () => {
          if (call === zoomCall) zoomByStyle(zoom);
        },
      );
    } else {
      zoomByStyle(zoom);
    }
    win.dispatchEvent(new Event(ZOOM_EVENT));
  }

  function restoreZoom() {
    if (!info.kind) return;
    let text: string | null = null;
    try {
      text = win.localStorage.getItem(ZOOM_KEY);
    } catch {
      text = null;
    }
    setZoom(storedZoom(text, upper));
  }

  function installZoomKeys() {
    if (!info.kind) return () => {};
    const onKey = (e: KeyboardEvent) => {
      const target = zoomForKey(e, zoom);
      if (target === null) return;
      e.preventDefault();
      setZoom(target);
    };
    // Capture phase: the page's own elements must not see or swallow these.
    win.addEventListener("keydown", onKey, true);
    return () => win.removeEventListener("keydown", onKey, true);
  }

  const canUpdate = info.kind === "desktop" || info.kind === "android";

  function update(action: UpdateAction): Promise<unknown> {
    if (info.kind === "desktop") return callBridge(info, "Client.Update", action);
    if (info.kind === "android") return callPlugin(info, "ClientUpdate", "update", { action });
    return Promise.reject(new Error("client updates are not offered here"));
  }

  return {
    info,
    win,
    zoomUpper: upper,
    canUpdate,
    getZoom: () => zoom,
    setZoom,
    restoreZoom,
    installZoomKeys,
    applyStartTheme: () => applyStartTheme(win, info),
    startThemeSync: () => startThemeSync(win, info),
    update,
  };
}
