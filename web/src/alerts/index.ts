export { AlertCenter } from "./AlertCenter";
export { ProjectAlertsTab } from "./ProjectAlertsTab";
export { ActionsPanel } from "./ActionsPanel";
