import { HostSettingsPanels } from "../../foundation/host";
import { Placeholder } from "./Placeholder";

export default function SettingsPlaceholder() {
  return (
    <div className="cv-placeholder-stack">
      <Placeholder title="设置" />
      <HostSettingsPanels />
    </div>
  );
}
