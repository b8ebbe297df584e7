import { useCallback, useId, useSyncExternalStore } from "react";
import { Minus, Plus, RefreshCw } from "lucide-react";
import { host as currentHost } from "./current";
import type { HostRuntime } from "./runtime";
import { CHECK_EVENT } from "./update";
import { ZOOM_DEFAULT, ZOOM_EVENT, ZOOM_MIN, ZOOM_STEP } from "./zoom";

type Props = { host?: HostRuntime };

// Shown on the settings page only inside a client host.
export function HostSettingsPanels({ host = currentHost }: Props) {
  if (!host.info.kind) return null;
  return (
    <>
      <ZoomPanel host={host} />
      <ClientUpdatePanel host={host} />
    </>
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
  const titleId = useId();

  return (
    <section className="cv-host-panel" aria-labelledby={titleId}>
      <div className="cv-host-panel-head">
        <h2 id={titleId} className="cv-host-panel-title">
          界面缩放
        </h2>
        <p className="cv-host-panel-desc">仅保存在本机，调整后立即生效</p>
      </div>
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
    </section>
  );
}

function ClientUpdatePanel({ host }: { host: HostRuntime }) {
  const version = host.info.version ?? "";
  const ios = host.info.kind === "ios";
  const titleId = useId();
  return (
    <section className="cv-host-panel" aria-labelledby={titleId}>
      <div className="cv-host-panel-head">
        <h2 id={titleId} className="cv-host-panel-title">
          客户端更新
        </h2>
        <p className="cv-host-panel-desc">
          {"Corvane " + version + (ios ? " · iOS 测试版" : " · 启动后自动检查新版本")}
        </p>
      </div>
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
    </section>
  );
}
