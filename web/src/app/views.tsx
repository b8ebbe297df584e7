// The screen behind every route. Each entry is replaced by its feature as it lands.
import { lazy } from "react";
import type { FrameViews } from "../foundation/frame/views";
import {
  AgentDrawerPlaceholder,
  AgentPlaceholder,
  AlertsPlaceholder,
  HealthPlaceholder,
  NewProjectPlaceholder,
  OverviewPlaceholder,
  ProjectPlaceholder,
  ProjectsPlaceholder,
  PublicStatusPlaceholder,
  ServerPlaceholder,
  ServersPlaceholder,
} from "./placeholders/views";

export const views: FrameViews = {
  overview: OverviewPlaceholder,
  health: HealthPlaceholder,
  projects: ProjectsPlaceholder,
  project: ProjectPlaceholder,
  boards: lazy(() => import("./placeholders/Boards")),
  servers: ServersPlaceholder,
  server: ServerPlaceholder,
  alerts: AlertsPlaceholder,
  agent: AgentPlaceholder,
  externalAgent: lazy(() => import("./placeholders/ExternalAgent")),
  settings: lazy(() => import("./placeholders/Settings")),
  publicStatus: PublicStatusPlaceholder,
  agentDrawer: AgentDrawerPlaceholder,
  newProjectButton: NewProjectPlaceholder,
};
