// Servers, resources, collectors, live collection and the machine monitoring views.
import "./infrastructure.css";

export { ProjectResourcesTab } from "./resources/ResourcesTab";
export { ProjectCollectorsTab } from "./collectors/CollectorsTab";
export { LiveIndicator, LiveBadge } from "./live/LiveIndicator";
export { useLiveReading, liveTarget, liveHeld, type LiveScope } from "./live/useLiveReading";
export {
  liveLabel,
  combinedLiveLabel,
  startLiveReading,
  LIVE_IDLE,
  type LiveState,
  type LiveSource,
  type LiveLabel,
} from "./live/reading";
export { CollectorMonitor } from "./monitoring/CollectorMonitor";
export { ServerUsage } from "./monitoring/ServerUsage";
export { ContainerStats } from "./monitoring/ContainerStats";
export { collectorHistoryQuery } from "./monitoring/queries";
export { serverDetailQuery } from "./api";
export { COLLECTOR_TYPES, typeLabel } from "./collectors/rules";
export type * from "./types";
