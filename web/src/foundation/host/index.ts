import "./host.css";
import { host } from "./current";

export { UpdateDialog } from "./UpdateDialog";
export { HostSettingsPanels } from "./SettingsPanels";
export type { ClientKind } from "./detect";

export const clientKind = host.info.kind;
export const clientVersion = host.info.version;

export const setZoom = (value: number) => host.setZoom(value);
export const getZoom = () => host.getZoom();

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
