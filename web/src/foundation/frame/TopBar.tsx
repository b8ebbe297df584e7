import type { ComponentType } from "react";
import { Link } from "react-router";
import { useIsFetching, useQueryClient } from "@tanstack/react-query";
import { Bot, RefreshCw, Settings } from "lucide-react";
import type { Connection } from "../connections/store";
import { ConnectionIndicator } from "./ConnectionIndicator";
import { Logo } from "./Logo";
import { ThemeButton } from "./ThemeButton";

// Its own component: every refetch starts and stops the spin, and only this button redraws for it.
function RefreshButton({ projectId, range }: { projectId: string | null; range: string }) {
  const client = useQueryClient();
  const fetching = useIsFetching({ queryKey: projectId ? ["project", projectId, range] : ["overview"] }) > 0;
  return (
    <button
      type="button"
      className="cv-icon-btn cv-topbar-refresh"
      aria-label="刷新数据"
      title="刷新数据"
      aria-busy={fetching || undefined}
      onClick={() => void client.invalidateQueries()}
    >
      <RefreshCw size={18} aria-hidden="true" className={fetching ? "cv-spin" : undefined} />
    </button>
  );
}

export function TopBar({
  connection,
  connected,
  pathname,
  projectId,
  range,
  agentLabel,
  showAgent,
  onAgent,
  NewProjectButton,
}: {
  connection: Connection;
  connected: boolean;
  pathname: string;
  projectId: string | null;
  range: string;
  agentLabel: string;
  showAgent: boolean;
  onAgent: () => void;
  NewProjectButton?: ComponentType;
}) {
  return (
    <header className="cv-topbar">
      <Link to="/" className="cv-topbar-brand">
        <span className="cv-topbar-logo">
          <Logo size={28} />
        </span>
        <span className="cv-topbar-name">Corvane</span>
      </Link>
      <ConnectionIndicator connection={connection} connected={connected} />
      <div className="cv-topbar-spacer" />
      <RefreshButton projectId={projectId} range={range} />
      <ThemeButton />
      <Link to="/settings" className="cv-icon-btn cv-topbar-settings" aria-label="设置" title="设置">
        <Settings size={18} aria-hidden="true" />
      </Link>
      {showAgent ? (
        <button type="button" className="cv-btn cv-agent-button" title={agentLabel} onClick={onAgent}>
          <Bot size={16} aria-hidden="true" />
          <span className="cv-agent-label">{agentLabel}</span>
        </button>
      ) : null}
      {pathname === "/" && NewProjectButton ? <NewProjectButton /> : null}
    </header>
  );
}
