export { SettingsPage } from "./SettingsPage";
export { default } from "./SettingsPage";
