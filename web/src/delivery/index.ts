export { ProjectDeliveryTab } from "./ProjectDeliveryTab";
