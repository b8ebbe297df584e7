// The wall's one map of every project: resources merged by id, each project's saved links,
// links inferred from upstreams and storage, and servers filled in from collector hints.

import { inferStorage } from "../../infrastructure/map";
import type { CollectorRecord, MapNode, TopologyLink } from "../../infrastructure/map";
import type { ProjectSummary } from "../types";

export type TopologyCollector = { id?: string; name?: string; resource_id?: string; server_id?: string; type?: string; enabled?: boolean };

/** GET /api/projects/{id}/topology */
export type TopologyAnswer = {
  topology?: {
    groups?: unknown;
    links?: unknown;
    show_origins?: boolean;
    traffic_unit?: string;
    daily_totals?: boolean;
  } | null;
  collectors?: TopologyCollector[];
};

export type WallLink = { from: string; to: string; showOrigin?: boolean };

export type WallGraph = {
  resources: MapNode[];
  groups: { name: string; resource_ids: string[] }[];
  links: WallLink[];
  /** One Docker reading per resource that has one. */
  readings: CollectorRecord[];
  projectNames: Record<string, string>;
};

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);
const str = (v: unknown) => (typeof v === "string" ? v : "");
const ENTRY_KINDS = new Set(["domain", "cdn", "origin"]);

function addHint(hints: Map<string, string[]>, resource: string, server: string) {
  if (!resource || !server) return;
  const list = hints.get(resource);
  if (!list) hints.set(resource, [server]);
  else if (!list.includes(server)) list.push(server);
}

const single = (list: string[] | undefined) => (list && list.length === 1 ? list[0] : undefined);

function topologyLinks(t: TopologyAnswer | undefined): TopologyLink[] {
  const links = isObj(t?.topology) ? t!.topology!.links : undefined;
  return (Array.isArray(links) ? links : []).filter((l): l is TopologyLink => isObj(l) && typeof l.from === "string" && typeof l.to === "string");
}

const isContainer = (r: MapNode) => !!r.container || r.kind === "container";

export function buildWallGraph(
  summaries: readonly ProjectSummary[],
  topologies: ReadonlyMap<string, TopologyAnswer | undefined>,
  dockerSamples: readonly CollectorRecord[],
): WallGraph {
  const dockers = dockerSamples.filter((s) => s && s.type === "docker" && s.enabled !== false);

  // Which servers the collectors place each resource on.
  const hints = new Map<string, string[]>();
  for (const s of dockers) addHint(hints, str(s.resourceId), str(s.config?.serverId));
  for (const t of topologies.values()) {
    for (const c of Array.isArray(t?.collectors) ? t!.collectors! : []) {
      if (c && c.enabled !== false && (c.type === "server" || c.type === "docker")) addHint(hints, str(c.resource_id), str(c.server_id));
    }
  }

  // Resources merged by id, in summary order.
  const merged = new Map<string, MapNode>();
  const perProject = new Map<string, MapNode[]>();
  const projectNames: Record<string, string> = {};
  const known = new Set(summaries.map((s) => s.project?.id).filter(Boolean));
  for (const s of summaries) {
    const pid = s.project?.id;
    if (!pid) continue;
    projectNames[pid] = s.project.name || pid;
    const own: MapNode[] = [];
    for (const raw of (Array.isArray(s.resources) ? s.resources : []) as MapNode[]) {
      if (!raw || typeof raw.id !== "string") continue;
      own.push(raw);
      const prev = merged.get(raw.id);
      const ids = new Set([...(prev?.projectIds ?? []), ...(raw.projectIds ?? []).filter((id) => known.has(id)), pid]);
      const serverId = raw.serverId || prev?.serverId || single(hints.get(raw.id));
      merged.set(raw.id, { ...(prev ?? raw), projectIds: [...ids], ...(serverId ? { serverId } : {}) });
    }
    perProject.set(pid, own);
  }

  // Saved links within each project; a later equal pair replaces the earlier.
  const links = new Map<string, WallLink>();
  const key = (a: string, b: string) => a + "\u0000" + b;
  for (const [pid, own] of perProject) {
    const ids = new Set(own.map((r) => r.id));
    for (const l of topologyLinks(topologies.get(pid))) {
      if (l.from !== l.to && ids.has(l.from) && ids.has(l.to)) links.set(key(l.from, l.to), { from: l.from, to: l.to });
    }
  }
  const outlets = new Set([...links.values()].map((l) => l.from));
  const infer = (a: string, b: string) => {
    if (a === b || outlets.has(a) || !merged.has(b) || links.has(key(b, a))) return;
    links.set(key(a, b), { from: a, to: b });
    outlets.add(a);
  };
  for (const r of merged.values()) if (r.upstream) infer(r.id, r.upstream);
  for (const r of merged.values()) {
    if (!ENTRY_KINDS.has(str(r.kind)) || outlets.has(r.id)) continue;
    const found = new Set<string>();
    for (const pid of r.projectIds ?? []) {
      const own = perProject.get(pid);
      if (!own) continue;
      const hit = inferStorage(r, own, projectNames[pid]);
      if (hit) found.add(hit.id);
    }
    if (found.size === 1) infer(r.id, [...found][0]);
  }

  // A resource in front of a server, or a self-run back end in front of a container, runs there.
  for (const l of links.values()) {
    const a = merged.get(l.from);
    const b = merged.get(l.to);
    if (!a || !b || !b.serverId || a.serverId) continue;
    if (b.kind === "server" || (a.kind === "backend" && a.provider === "self" && isContainer(b))) addHint(hints, a.id, b.serverId);
  }
  for (const [id, r] of merged) {
    const s = r.serverId ? undefined : single(hints.get(id));
    if (s) merged.set(id, { ...r, serverId: s });
  }

  // Origins show for links that start in a project that shows them, unless they end at storage.
  const showsOrigins = new Set([...perProject.keys()].filter((pid) => topologies.get(pid)?.topology?.show_origins === true));
  const outLinks = [...links.values()].map((l) => {
    const a = merged.get(l.from)!;
    const b = merged.get(l.to)!;
    const show = (a.projectIds ?? []).some((pid) => showsOrigins.has(pid)) && b.kind !== "storage";
    return show ? { ...l, showOrigin: true } : l;
  });

  const readings: CollectorRecord[] = [];
  for (const r of merged.values()) {
    let best: CollectorRecord | undefined;
    for (const s of dockers) {
      if (s.resourceId !== r.id || !r.serverId || str(s.config?.serverId) !== r.serverId) continue;
      if (!best || str(s.lastRun) > str(best.lastRun)) best = s;
    }
    if (best) readings.push(best);
  }

  return {
    resources: [...merged.values()],
    groups: summaries
      .filter((s) => s.project?.id)
      .map((s) => ({ name: s.project.name || s.project.id, resource_ids: (perProject.get(s.project.id) ?? []).map((r) => r.id) })),
    links: outLinks,
    readings,
    projectNames,
  };
}
