// The graph an architecture map draws, and what its layouts return.

import type { CollectorRecord, ResourceRecord, ServerRecord } from "../types";

export type DetailMetric = { metric?: string; label?: string; unit?: string; agg?: string };
export type ResourceDetailSettings = { title?: string; metrics?: DetailMetric[] };

/** A resource as the map reads it; origin nodes are made up by the map itself. */
export type MapNode = ResourceRecord & { detail?: ResourceDetailSettings | Record<string, never> };

/** `from` is the resource nearer to the user, `to` the one it depends on. */
export type MapEdge = { from: string; to: string; label?: string; showOrigin?: boolean };

export type MapGroup = { name: string; ids: string[] };

export type MapGraph = {
  /** By identifier, in insertion order. */
  nodes: Map<string, MapNode>;
  edges: MapEdge[];
  groups: MapGroup[];
};

export type TopologyGroup = {
  name: string;
  resource_ids: string[];
  traffic_metric?: string;
  requests_metric?: string;
};
export type TopologyLink = { from: string; to: string; label?: string; showOrigin?: boolean };

export type Topology = {
  groups: TopologyGroup[];
  links: TopologyLink[];
  show_origins?: boolean;
  traffic_unit?: string;
  daily_totals?: boolean;
};

export type RepositoryLink = {
  projectId?: string;
  resourceId?: string;
  name?: string;
  url?: string;
  headBranch?: string;
  branch?: string;
  head?: string;
  sha?: string;
};

export type Box = { x: number; y: number; w: number; h: number };

export type PlacedNode = Box & { id: string; column: number };

export type PlacedEdge = {
  from: string;
  to: string;
  label?: string;
  /** SVG path from the `to` card to the `from` card (the arrow head sits at the end). */
  d: string;
};

export type MapFrame = Box & {
  key: string;
  kind: "server" | "provider";
  /** The server, or "kind:provider" for provider frames. */
  ref: string;
  nodeIds: string[];
  /** Outline for frames that are not plain boxes (the stepped wall frame). */
  outline?: string;
  /** Height of the frame's header band. */
  header: number;
};

export type MapLayout = {
  width: number;
  height: number;
  nodes: PlacedNode[];
  frames: MapFrame[];
  edges: PlacedEdge[];
  /** Flow layout only. */
  natural: boolean;
  compact: boolean;
  nodeHeight: number;
  headings: { title: string; x: number; w: number }[];
};

export type MapMode = "project" | "server" | "wall" | "readonly";

export type { CollectorRecord, ResourceRecord, ServerRecord };
