import "./settings.css";
import type { ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { LayoutDashboard, Settings } from "lucide-react";
import { settingsQuery } from "../foundation/api/queries";
import { useActiveConnection } from "../foundation/connections/store";
import { QueryNotice } from "../foundation/display/queryNotice";
import { HostSettingsPanels } from "../foundation/host";
import { ChannelsPanel } from "./channels/ChannelsPanel";
import { ConnectionPanel } from "./ConnectionPanel";
import { EnginePanel } from "./EnginePanel";
import { GeneralPanel } from "./GeneralPanel";
import { ModelPanel } from "./ModelPanel";
import { Panel } from "./Panel";
import { UpgradePanel } from "./UpgradePanel";

/**
 * The settings screen. `boardPicker` fills the "看板组件" panel; the widget editors supply it
 * through the app, so this folder never imports theirs.
 */
export function SettingsPage({ boardPicker }: { boardPicker?: ReactNode }) {
  const connection = useActiveConnection();
  const settings = useQuery(settingsQuery());
  const s = settings.data as Record<string, any> | undefined;
  if (!connection) return null;

  return (
    <section className="cv-settings">
      <header className="cv-set-head">
        <div className="cv-set-eyebrow">
          <Settings size={14} aria-hidden="true" />
          配置
        </div>
        <h1>设置</h1>
      </header>
      <QueryNotice query={settings} />
      <HostSettingsPanels />
      <UpgradePanel key={connection.id} connection={connection} settings={s} settingsError={settings.error} />
      <Panel icon={<LayoutDashboard size={18} />} title="看板组件" description="绑定采集指标，自定义首页和项目的图表、布局与展示代码">
        {boardPicker ?? <p className="cv-set-text cv-muted">即将推出</p>}
      </Panel>
      <ModelPanel settings={s} loading={settings.isPending} error={settings.error} />
      <EnginePanel settings={s} settingsError={settings.error} />
      <ChannelsPanel />
      <GeneralPanel settings={s} />
      <ConnectionPanel connection={connection} version={s?.version} />
    </section>
  );
}

export default function SettingsView() {
  return <SettingsPage />;
}
