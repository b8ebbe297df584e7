export { ProjectTasksTab } from "./ProjectTasksTab";
