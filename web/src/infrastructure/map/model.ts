// From graph and layout to what every card and frame shows.

import {
  bareAddress,
  cardCaption,
  cardKind,
  cardLabel,
  cardTooltip,
  dockerReading,
  flowCardHeight,
  gitLinksOf,
  kindLabel,
  linkedNames,
  serverReadings,
  serverTitle,
  showsReadings,
} from "./cards";
import { rollUp } from "./graph";
import type { CardView, FrameView } from "./MapSheet";
import type { CollectorRecord, MapEdge, MapGraph, MapLayout, MapMode, RepositoryLink, ServerRecord } from "./types";

export type MapContext = {
  mode: MapMode;
  collectors: readonly CollectorRecord[];
  samples: readonly CollectorRecord[];
  servers: readonly ServerRecord[];
  projectId?: string;
  projectNames?: Record<string, string>;
  highlighted?: readonly string[];
  repositoryLinks?: readonly RepositoryLink[];
};

const ENTRY = new Set(["cdn", "domain", "origin"]);

/** The largest number of disks among the servers the map frames. */
export function largestDiskCount(graph: MapGraph, ctx: Pick<MapContext, "samples" | "servers">): number {
  let most = 0;
  const seen = new Set<string>();
  for (const n of graph.nodes.values()) {
    if (!n.serverId || ENTRY.has(n.kind ?? "") || seen.has(n.serverId)) continue;
    seen.add(n.serverId);
    const r = serverReadings(n.serverId, ctx.samples, ctx.servers);
    if (r) most = Math.max(most, r.disks.length);
  }
  return most;
}

/** Adds `value` to the list `map` holds under `key`. */
function addTo<K, V>(map: Map<K, V[]>, key: K, value: V) {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

/** Records grouped by the resource they belong to, in their order. */
function byResource<T extends { resourceId?: string } | null | undefined>(list: readonly T[] | undefined): Map<string, T[]> {
  const out = new Map<string, T[]>();
  for (const x of list ?? []) if (x?.resourceId != null) addTo(out, x.resourceId, x);
  return out;
}

const NONE: never[] = [];

// One pass over the placed nodes, with the collectors, readings, Git links, groups and edges
// of every node looked up by its identifier instead of searched for card after card.
export function cardViews(graph: MapGraph, layout: MapLayout, ctx: MapContext): Map<string, CardView> {
  const out = new Map<string, CardView>();
  const { mode } = ctx;
  const wall = mode === "wall";
  const highlighted = new Set(ctx.highlighted ?? []);
  const collectors = byResource(ctx.collectors);
  const samples = byResource(ctx.samples);
  const links = mode === "readonly" ? null : byResource(ctx.repositoryLinks);
  const groupsOf = new Map<string, string[]>();
  if (mode === "server") for (const g of graph.groups) for (const id of new Set(g.ids)) addTo(groupsOf, id, g.name);
  const edgesOf = new Map<string, MapEdge[]>();
  if (wall) for (const e of graph.edges) for (const id of e.from === e.to ? [e.from] : [e.from, e.to]) addTo(edgesOf, id, e);
  for (const placed of layout.nodes) {
    const n = graph.nodes.get(placed.id);
    if (!n) continue;
    const id = n.id;
    const reading = dockerReading(n, samples.get(id));
    const readings = showsReadings(n, mode, reading);
    let lamp = rollUp(id, collectors.get(id));
    if (wall && reading?.lastStatus) lamp = reading.lastStatus;
    const projectIds = Array.isArray(n.projectIds) ? n.projectIds : [];
    const kind = cardKind(n);
    const address = bareAddress(n.endpoint);
    const label = cardLabel(n, address);
    out.set(id, {
      id,
      kind,
      kindText: kindLabel(kind),
      label,
      caption: cardCaption(n, { mode, projectNames: ctx.projectNames, groupNames: groupsOf.get(id), width: placed.w }, address, label),
      tooltip: cardTooltip(n, mode, wall ? linkedNames(id, edgesOf.get(id) ?? NONE, graph.nodes) : NONE, address, label),
      lamp,
      readings,
      values: reading?.lastValues,
      height: wall ? placed.h : flowCardHeight(readings, layout.natural, layout.compact, layout.nodeHeight),
      git: links ? gitLinksOf(id, links.get(id), ctx.projectId) : NONE,
      marked: wall && projectIds.some((p) => highlighted.has(p)),
      href: wall && projectIds.length === 1 ? "/projects/" + encodeURIComponent(projectIds[0]) : undefined,
      projectIds,
    });
  }
  return out;
}

export function frameViews(layout: MapLayout, ctx: MapContext): Map<string, FrameView> {
  const out = new Map<string, FrameView>();
  // A server split into a frame per node has the same title and readings in each of them.
  const byServer = new Map<string, Pick<FrameView, "title" | "readings">>();
  for (const f of layout.frames) {
    if (f.kind === "provider") {
      out.set(f.key, { key: f.key, title: "", readings: null, kind: f.ref.split(":")[0] });
      continue;
    }
    let head = byServer.get(f.ref);
    if (!head) {
      const server = ctx.servers.find((s) => s && s.id === f.ref);
      head = { title: serverTitle(server), readings: serverReadings(f.ref, ctx.samples, ctx.servers) };
      byServer.set(f.ref, head);
    }
    out.set(f.key, { key: f.key, ...head });
  }
  return out;
}
