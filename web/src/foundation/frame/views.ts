import type { ComponentType } from "react";
import type { AgentDrawerContentProps } from "./AgentDrawer";

// The routed screens are supplied by the app, so the frame never imports a feature folder.
export type FrameViews = {
  overview: ComponentType;
  health: ComponentType;
  projects: ComponentType;
  project: ComponentType;
  boards: ComponentType;
  servers: ComponentType;
  server: ComponentType;
  alerts: ComponentType;
  agent: ComponentType;
  externalAgent: ComponentType;
  settings: ComponentType;
  publicStatus: ComponentType;
  agentDrawer: ComponentType<AgentDrawerContentProps>;
  // The compact new-project control of the overview's top bar.
  newProjectButton: ComponentType;
};
