import "./host.css";
import { host } from "./current";
import { createNotifier, type DesktopNotice } from "./notifications";

export { UpdateDialog } from "./UpdateDialog";
export { HostSettingsPanels } from "./SettingsPanels";
export { useNotificationRoutes } from "./useNotificationRoutes";
export type { ClientKind } from "./detect";

export const clientKind = host.info.kind;
export const clientVersion = host.info.version;

export const setZoom = (value: number) => host.setZoom(value);
export const getZoom = () => host.getZoom();

const notifier = createNotifier(window, host.info);
/** Shows a desktop notification when the settings and the window allow it. */
export const notifyDesktop = (n: DesktopNotice) => notifier.raise(n);

let started = false;

// Called by main.tsx before the first render. Lives as long as the page.
export function initHost(): void {
  if (started) return;
  started = true;
  if (!host.info.kind) return;
  document.documentElement.setAttribute("data-client", host.info.kind);
  host.restoreZoom();
  host.installZoomKeys();
  host.applyStartTheme();
  host.startThemeSync();
}
