// The screen behind every route. Each entry is replaced by its feature as it lands.
import { lazy } from "react";
import type { FrameViews } from "../foundation/frame/views";
import { NewProjectButton } from "../overview/NewProject";
import { AgentDrawerChat } from "../agent/lazy";

export const views: FrameViews = {
  overview: lazy(() => import("../overview/OverviewView")),
  health: lazy(() => import("../overview/health/HealthView")),
  projects: lazy(() => import("../overview/ProjectsView")),
  project: lazy(() => import("../overview/project/ProjectView")),
  boards: lazy(() => import("../boards/BoardsView")),
  servers: lazy(() => import("../infrastructure/servers/ServersView")),
  server: lazy(() => import("../infrastructure/servers/ServerDetailView")),
  alerts: lazy(() => import("../alerts/AlertCenter")),
  agent: lazy(() => import("../agent/AgentPage")),
  externalAgent: lazy(() => import("../external-agent/ExternalAgentView")),
  // The settings screen takes the board picker from the widget editors.
  settings: lazy(() =>
    Promise.all([import("../settings"), import("../widgets/editors")]).then(([s, w]) => ({
      default: () => <s.SettingsPage boardPicker={<w.BoardPicker />} />,
    })),
  ),
  publicStatus: lazy(() => import("../public-board/PublicBoardView")),
  agentDrawer: AgentDrawerChat,
  newProjectButton: NewProjectButton,
};
