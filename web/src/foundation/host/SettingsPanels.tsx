import { useCallback, useId, useState, useSyncExternalStore, type ReactNode } from "react";
import { Minus, Plus, RefreshCw } from "lucide-react";
import { host as currentHost } from "./current";
import {
  NOTIFY_SETTINGS_EVENT,
  notifyChannel,
  readNotifySettings,
  writeNotifySettings,
  type NotifySettings,
} from "./notifications";
import type { HostRuntime } from "./runtime";
import { CHECK_EVENT } from "./update";
import { ZOOM_DEFAULT, ZOOM_EVENT, ZOOM_MIN, ZOOM_STEP } from "./zoom";

type Props = { host?: HostRuntime };

// Zoom and updates only inside a client host; notifications wherever they can be shown.
export function HostSettingsPanels({ host = currentHost }: Props) {
  const notifications = notifyChannel(host.win, host.info) ? <NotificationPanel host={host} /> : null;
  if (!host.info.kind) return notifications;
  return (
    <>
      <ZoomPanel host={host} />
      <ClientUpdatePanel host={host} />
      {notifications}
    </>
  );
}

type Permission = "default" | "granted" | "denied";

function browserPermission(win: Window): Permission | null {
  const N = (win as { Notification?: { permission?: string } }).Notification;
  const p = N?.permission;
  return p === "granted" || p === "denied" || p === "default" ? p : null;
}

function NotificationPanel({ host }: { host: HostRuntime }) {
  const subscribe = useCallback(
    (onChange: () => void) => {
      host.win.addEventListener(NOTIFY_SETTINGS_EVENT, onChange);
      host.win.addEventListener("storage", onChange);
      return () => {
        host.win.removeEventListener(NOTIFY_SETTINGS_EVENT, onChange);
        host.win.removeEventListener("storage", onChange);
      };
    },
    [host],
  );
  // The snapshot must keep its identity while nothing changed.
  const snapshot = useCallback(() => {
    const s = readNotifySettings(host.win, host.info);
    return (s.enabled ? 1 : 0) + (s.onlyInBackground ? 2 : 0);
  }, [host]);
  const bits = useSyncExternalStore(subscribe, snapshot);
  const settings: NotifySettings = { enabled: (bits & 1) !== 0, onlyInBackground: (bits & 2) !== 0 };
  const browser = notifyChannel(host.win, host.info) === "browser";
  const [permission, setPermission] = useState(() => (browser ? browserPermission(host.win) : null));

  const setEnabled = async (enabled: boolean) => {
    if (enabled && browser && browserPermission(host.win) !== "granted") {
      let answer: Permission | null = null;
      try {
        const N = (host.win as unknown as { Notification: typeof Notification }).Notification;
        answer = (await N.requestPermission()) as Permission;
      } catch {
        answer = browserPermission(host.win);
      }
      setPermission(answer);
      if (answer !== "granted") return;
    }
    writeNotifySettings(host.win, { ...settings, enabled });
  };

  return (
    <HostPanel title="通知提醒" description="新告警、Agent 等待确认或完成时提醒，仅保存在本机">
      <div className="cv-host-checks">
        <label className="cv-host-check">
          <input type="checkbox" checked={settings.enabled} onChange={(e) => void setEnabled(e.target.checked)} />
          <span>桌面通知</span>
        </label>
        <label className="cv-host-check">
          <input
            type="checkbox"
            checked={settings.onlyInBackground}
            disabled={!settings.enabled}
            onChange={(e) => writeNotifySettings(host.win, { ...settings, onlyInBackground: e.target.checked })}
          />
          <span>仅在窗口不在前台时通知</span>
        </label>
        {browser && permission === "denied" ? (
          <p className="cv-host-panel-text" role="status">
            浏览器未允许通知，请在浏览器的网站设置中允许后再开启
          </p>
        ) : null}
      </div>
    </HostPanel>
  );
}

function ZoomPanel({ host }: { host: HostRuntime }) {
  const subscribe = useCallback(
    (onChange: () => void) => {
      host.win.addEventListener(ZOOM_EVENT, onChange);
      return () => host.win.removeEventListener(ZOOM_EVENT, onChange);
    },
    [host],
  );
  const zoom = useSyncExternalStore(subscribe, host.getZoom);

  return (
    <HostPanel title="界面缩放" description="仅保存在本机，调整后立即生效">
      <div className="cv-host-zoom">
        <button
          type="button"
          className="cv-btn"
          disabled={zoom <= ZOOM_MIN}
          onClick={() => host.setZoom(zoom - ZOOM_STEP)}
        >
          <Minus aria-hidden="true" />
          缩小
        </button>
        <output className="cv-host-zoom-value" aria-live="polite">
          {zoom + "%"}
        </output>
        <button
          type="button"
          className="cv-btn"
          disabled={zoom >= host.zoomUpper}
          onClick={() => host.setZoom(zoom + ZOOM_STEP)}
        >
          <Plus aria-hidden="true" />
          放大
        </button>
        <button
          type="button"
          className="cv-btn"
          disabled={zoom === ZOOM_DEFAULT}
          onClick={() => host.setZoom(ZOOM_DEFAULT)}
        >
          恢复 100%
        </button>
      </div>
    </HostPanel>
  );
}

function ClientUpdatePanel({ host }: { host: HostRuntime }) {
  const version = host.info.version ?? "";
  const ios = host.info.kind === "ios";
  return (
    <HostPanel title="客户端更新" description={"Corvane " + version + (ios ? " · iOS 测试版" : " · 启动后自动检查新版本")}>
      {ios ? (
        <p className="cv-host-panel-text">请在 TestFlight 中查看和安装新版本。</p>
      ) : (
        <div>
          <button
            type="button"
            className="cv-btn"
            onClick={() => host.win.dispatchEvent(new Event(CHECK_EVENT))}
          >
            <RefreshCw aria-hidden="true" />
            {" 检查更新"}
          </button>
        </div>
      )}
    </HostPanel>
  );
}

function HostPanel({ title, description, children }: { title: string; description: string; children: ReactNode }) {
  const titleId = useId();
  return (
    <section className="cv-host-panel" aria-labelledby={titleId}>
      <div className="cv-host-panel-head">
        <h2 id={titleId} className="cv-host-panel-title">
          {title}
        </h2>
        <p className="cv-host-panel-desc">{description}</p>
      </div>
      {children}
    </section>
  );
}
