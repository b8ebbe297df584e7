// The architecture map, its viewport and layouts, the default traffic chart and the resource detail.
export { ArchitectureMap, buildGraph, type ArchitectureMapProps, type WallSettings } from "./ArchitectureMap";
export { MapViewport, type MapViewportProps } from "./MapViewport";
export { ArchitectureTrafficChart, type ArchitectureTrafficChartProps } from "./TrafficChart";
export { flowLayout, flowColumns, type FlowInput } from "./flowLayout";
export { wallLayout, wallColumn, wallGeometry, WALL_COLUMNS } from "./wallLayout";
export {
  validTopology,
  topologyFromBoard,
  projectGraph,
  serverGraph,
  assembleGraph,
  derivedLinks,
  inferStorage,
  hostOf,
  rollUp,
} from "./graph";
export { gitWebAddress } from "./cards";
export * as viewport from "./viewport";
export { repositoryLinksQuery } from "./queries";
export { ResourceDetailDialog, type ResourceDetailProps } from "../resource-detail/ResourceDetailDialog";
export type * from "./types";
