import { useParams } from "react-router";
import { Plus, X } from "lucide-react";
import { EmptyState } from "../../foundation/display/empty";
import type { AgentDrawerContentProps } from "../../foundation/frame/AgentDrawer";
import { Placeholder } from "./Placeholder";

export const OverviewPlaceholder = () => <Placeholder title="总控台" />;
export const ProjectsPlaceholder = () => <Placeholder title="项目" />;
export const ServersPlaceholder = () => <Placeholder title="服务器" />;
export const AlertsPlaceholder = () => <Placeholder title="告警" />;
export const AgentPlaceholder = () => <Placeholder title="Agent" />;

export function ProjectPlaceholder() {
  const { id } = useParams();
  return <Placeholder title={`项目 ${id ?? ""}`.trim()} />;
}

export function ServerPlaceholder() {
  const { id } = useParams();
  return <Placeholder title={`服务器 ${id ?? ""}`.trim()} />;
}

export function HealthPlaceholder() {
  return (
    <div className="cv-health">
      <Placeholder title="系统健康" />
      <div className="cv-health-side" />
    </div>
  );
}

export function PublicStatusPlaceholder() {
  return (
    <main className="cv-main cv-public-placeholder">
      <Placeholder title="公开看板" />
    </main>
  );
}

export function AgentDrawerPlaceholder({ projectName, onClose }: AgentDrawerContentProps) {
  return (
    <div className="cv-drawer-placeholder">
      <div className="cv-drawer-head">
        <h2 className="cv-drawer-title">{projectName ?? "Agent"}</h2>
        <button type="button" className="cv-icon-btn" aria-label="关闭" title="关闭" onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </button>
      </div>
      <div className="cv-drawer-body">
        <EmptyState title="即将推出" />
      </div>
    </div>
  );
}

export function NewProjectPlaceholder() {
  return (
    <button type="button" className="cv-btn cv-btn-primary" aria-label="新建项目" title="新建项目">
      <Plus size={16} aria-hidden="true" />
      <span className="cv-newproject-label">新建项目</span>
    </button>
  );
}
