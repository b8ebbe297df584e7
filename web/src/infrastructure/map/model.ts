// From graph and layout to what every card and frame shows.

import {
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
import type { CollectorRecord, MapGraph, MapLayout, MapMode, RepositoryLink, ServerRecord } from "./types";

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

export function cardViews(graph: MapGraph, layout: MapLayout, ctx: MapContext): Map<string, CardView> {
  const out = new Map<string, CardView>();
  const highlighted = new Set(ctx.highlighted ?? []);
  const wall = ctx.mode === "wall";
  for (const placed of layout.nodes) {
    const n = graph.nodes.get(placed.id);
    if (!n) continue;
    const reading = dockerReading(n, ctx.samples);
    const readings = showsReadings(n, ctx.mode, reading);
    let lamp = rollUp(n.id, ctx.collectors);
    if (wall && reading?.lastStatus) lamp = reading.lastStatus;
    const groupNames = ctx.mode === "server" ? graph.groups.filter((g) => g.ids.includes(n.id)).map((g) => g.name) : undefined;
    const projectIds = Array.isArray(n.projectIds) ? n.projectIds : [];
    const height = wall ? placed.h : flowCardHeight(readings, layout.natural, layout.compact, layout.nodeHeight);
    out.set(n.id, {
      id: n.id,
      kind: cardKind(n),
      kindText: kindLabel(cardKind(n)),
      label: cardLabel(n),
      caption: cardCaption(n, { mode: ctx.mode, projectNames: ctx.projectNames, groupNames, width: placed.w }),
      tooltip: cardTooltip(n, ctx.mode, wall ? linkedNames(n.id, graph.edges, graph.nodes) : []),
      lamp,
      readings,
      values: reading?.lastValues,
      height,
      git: ctx.mode === "readonly" ? [] : gitLinksOf(n.id, ctx.repositoryLinks, ctx.projectId),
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
