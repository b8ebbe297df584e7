// How a map's graph comes about: topology settings, derived links, storage inference,
// origin nodes for CDNs and the merged graph of a server.

import type { CollectorRecord, ServerProject } from "../types";
import type { MapEdge, MapGraph, MapNode, Topology, TopologyGroup, TopologyLink } from "./types";

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);
const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** Settings of the map, or null when they are not valid (and then count as absent). */
export function validTopology(raw: unknown): Topology | null {
  if (!isObj(raw)) return null;
  const { groups, links } = raw;
  if (!Array.isArray(groups) || !Array.isArray(links)) return null;
  const okGroup = (g: unknown) => isObj(g) && typeof g.name === "string" && Array.isArray(g.resource_ids);
  const okLink = (l: unknown) => isObj(l) && typeof l.from === "string" && typeof l.to === "string";
  if (!groups.every(okGroup) || !links.every(okLink)) return null;
  return {
    ...(raw as object),
    groups: (groups as TopologyGroup[]).map((g) => ({ ...g, resource_ids: g.resource_ids.filter((id) => typeof id === "string") })),
    links: links as TopologyLink[],
  } as Topology;
}

type BoardWidget = { type?: string; config?: Record<string, unknown> | null };

/** The topology of the first "resources" widget that has one; a later widget is never tried. */
export function topologyFromBoard(board: readonly BoardWidget[] | null | undefined): Topology | null {
  const w = (board ?? []).find((x) => x && x.type === "resources" && x.config && x.config.topology);
  return w ? validTopology(w.config!.topology) : null;
}

/** Host of an address or a bare name, in lower case without a trailing dot. */
export function hostOf(text: unknown): string | null {
  if (typeof text !== "string") return null;
  const t = text.trim();
  if (!t) return null;
  const withScheme = t.includes("://") ? t : "https://" + t.replace(/^\/\//, "");
  try {
    const host = new URL(withScheme).hostname.toLowerCase().replace(/\.$/, "");
    return host || null;
  } catch {
    return null;
  }
}

const listText = (v: unknown): string[] => {
  if (Array.isArray(v)) return v.flatMap(listText);
  return typeof v === "string" ? v.split(/[\s,;]+/).filter(Boolean) : [];
};

/** The storage resource a domain, CDN or origin serves from, when it can be told. */
export function inferStorage(r: MapNode, resources: readonly MapNode[], projectName?: string): MapNode | null {
  const candidates = resources.filter((c) => c.kind === "storage");
  if (candidates.length === 0) return null;
  const meta = isObj(r.meta) ? r.meta : {};
  const named = [meta.storage_id, meta.storageId, meta.origin_id].find((v) => typeof v === "string" && v);
  if (named) {
    const hit = candidates.find((c) => c.id === named);
    if (hit) return hit;
  }
  const source = [meta.source, meta.origin, meta.cname, meta.target].map(hostOf).find((h) => h) ?? null;
  const own = hostOf(r.endpoint) ?? hostOf(r.name);
  const matches = candidates.filter((c) => {
    const cm = isObj(c.meta) ? c.meta : {};
    const endpointHost = hostOf(c.endpoint);
    if (own) {
      if (own === endpointHost) return true;
      const domains = [cm.domain, cm.customDomain, cm.custom_domain, cm.domains].flatMap(listText).map(hostOf);
      if (domains.includes(own)) return true;
    }
    if (source) {
      if (source === endpointHost) return true;
      const bucket = [cm.bucket, cm.bucketName, cm.bucket_name].find((v) => typeof v === "string" && v) as string | undefined;
      if (bucket && source.split(".")[0] === bucket.toLowerCase()) return true;
    }
    return false;
  });
  if (matches.length === 1) return matches[0];
  if (candidates.length === 1 && resources.length === 2 && own && own === hostOf(projectName)) return candidates[0];
  return null;
}

const ENTRY_KINDS = new Set(["domain", "cdn", "origin"]);

/** Links of a project without settings: upstream links, else storage inferred for entry points. */
export function derivedLinks(resources: readonly MapNode[], projectName?: string): MapEdge[] {
  const ids = new Set(resources.map((r) => r.id));
  const out: MapEdge[] = [];
  for (const r of resources) {
    if (r.upstream) {
      if (ids.has(r.upstream)) out.push({ from: r.id, to: r.upstream });
      continue;
    }
    if (!ENTRY_KINDS.has(str(r.kind))) continue;
    const s = inferStorage(r, resources, projectName);
    if (s && s.upstream !== r.id) out.push({ from: r.id, to: s.id });
  }
  return out;
}

export const ORIGIN_PREFIX = "origin:";

/** Nodes from the groups, then from the links (links to unknown resources are dropped); CDNs split through origin nodes. */
export function assembleGraph(
  resources: readonly MapNode[],
  groups: readonly { name: string; resource_ids: readonly string[] }[],
  links: readonly TopologyLink[],
  showOrigins = false,
): MapGraph {
  const byId = new Map<string, MapNode>();
  for (const r of resources) if (r && typeof r.id === "string" && !byId.has(r.id)) byId.set(r.id, r);
  const nodes = new Map<string, MapNode>();
  const add = (n: MapNode) => {
    if (!nodes.has(n.id)) nodes.set(n.id, n);
  };
  const outGroups = groups.map((g) => {
    const ids: string[] = [];
    for (const id of g.resource_ids) {
      const r = byId.get(id);
      if (!r) continue;
      add(r);
      if (!ids.includes(id)) ids.push(id);
    }
    return { name: g.name, ids };
  });

  const edges: MapEdge[] = [];
  const seen = new Set<string>();
  const addOnce = (e: MapEdge) => {
    const key = e.from + "\u0000" + e.to;
    if (seen.has(key)) return;
    seen.add(key);
    edges.push(e);
  };
  for (const link of links) {
    const a = byId.get(link.from);
    const b = byId.get(link.to);
    if (!a || !b) continue;
    add(a);
    add(b);
    const source = a.kind === "cdn" && isObj(a.meta) ? str(a.meta.source) : "";
    if ((showOrigins || link.showOrigin) && source) {
      const id = ORIGIN_PREFIX + source;
      let origin = nodes.get(id);
      if (!origin) {
        origin = { id, name: "回源地址", endpoint: source, kind: "origin", provider: "", notes: "", projectIds: [] };
        nodes.set(id, origin);
      }
      const projects = new Set([...(origin.projectIds ?? []), ...(a.projectIds ?? [])]);
      nodes.set(id, { ...origin, projectIds: [...projects] });
      addOnce({ from: a.id, to: id, ...(link.label !== undefined ? { label: link.label } : {}) });
      addOnce({ from: id, to: b.id });
    } else {
      edges.push({ from: link.from, to: link.to, ...(link.label !== undefined ? { label: link.label } : {}) });
      seen.add(link.from + "\u0000" + link.to);
    }
  }
  return { nodes, edges, groups: outGroups };
}

/** The graph of a project map: from its settings, or one group "项目" with derived links. */
export function projectGraph(resources: readonly MapNode[], topology: Topology | null, projectName?: string): MapGraph {
  if (topology) return assembleGraph(resources, topology.groups, topology.links, topology.show_origins === true);
  const all = resources.filter((r) => r && typeof r.id === "string");
  return assembleGraph(all, [{ name: "项目", resource_ids: all.map((r) => r.id) }], derivedLinks(all, projectName));
}

const NOT_ON_SERVER = new Set(["cdn", "domain", "origin", "server"]);

/** Every related project's resources on the server, merged: nodes by id, edges once per pair, a group per project. */
export function serverGraph(projects: readonly ServerProject[]): MapGraph {
  const nodes = new Map<string, MapNode>();
  const edges: MapEdge[] = [];
  const seen = new Set<string>();
  const groups: MapGraph["groups"] = [];
  for (const p of projects) {
    const res = (Array.isArray(p.resources) ? p.resources : []).filter((r) => r && !NOT_ON_SERVER.has(str(r.kind)));
    const topo = isObj(p.topology) ? p.topology : null;
    const links: TopologyLink[] = topo
      ? (Array.isArray(topo.links) ? topo.links : []).filter(
          (l): l is TopologyLink => isObj(l) && typeof l.from === "string" && typeof l.to === "string",
        )
      : res.filter((r) => r.upstream).map((r) => ({ from: r.id, to: r.upstream! }));
    const g = assembleGraph(res, [{ name: p.name || p.id, resource_ids: res.map((r) => r.id) }], links);
    for (const [id, n] of g.nodes) if (!nodes.has(id)) nodes.set(id, n);
    for (const e of g.edges) {
      const key = e.from + "\u0000" + e.to;
      if (seen.has(key)) continue;
      seen.add(key);
      edges.push(e);
    }
    groups.push({ name: p.name || p.id, ids: [...g.nodes.keys()] });
  }
  return { nodes, edges, groups };
}

/** Lamp of a node from the collectors that watch it; null when none does. */
export function rollUp(nodeId: string, collectors: readonly CollectorRecord[] | undefined): string | null {
  const mine = (collectors ?? []).filter((c) => c && c.resourceId === nodeId);
  if (mine.length === 0) return null;
  const states = mine.map((c) => c.status || c.lastStatus || "unknown");
  if (states.includes("down")) return "down";
  if (states.includes("warn")) return "warn";
  return states.every((s) => s === "ok") ? "ok" : "unknown";
}
