// The resource chain of a project lane: resources linked through `upstream`, front to back.

import { kindName, providerName } from "../foundation/display/labels";
import type { CollectorShort, ResourceRecord } from "./types";
import type { Level } from "./rules";

const KIND_ORDER = ["domain", "cdn", "frontend", "backend", "container", "database", "queue", "storage", "server", "other"];
const kindRank = (kind: string | undefined) => {
  const i = KIND_ORDER.indexOf(kind ?? "");
  return i < 0 ? KIND_ORDER.length - 1 : i;
};

/** All chains, longest first; ties keep the order in which they were found. */
export function resourceChains(resources: readonly ResourceRecord[]): ResourceRecord[][] {
  const byId = new Map(resources.map((r) => [r.id, r]));
  const pointedAt = new Set<string>();
  for (const r of resources) if (r.upstream && r.upstream !== r.id && byId.has(r.upstream)) pointedAt.add(r.upstream);

  const starts = resources
    .filter((r) => !pointedAt.has(r.id))
    .map((r, i) => ({ r, i }))
    .sort((a, b) => kindRank(a.r.kind) - kindRank(b.r.kind) || a.i - b.i)
    .map((x) => x.r);

  const placed = new Set<string>();
  const chains: ResourceRecord[][] = [];
  for (const start of starts) {
    const chain: ResourceRecord[] = [];
    let cur: ResourceRecord | undefined = start;
    while (cur && !placed.has(cur.id)) {
      placed.add(cur.id);
      chain.push(cur);
      cur = cur.upstream ? byId.get(cur.upstream) : undefined;
    }
    if (chain.length) chains.push(chain);
  }
  // Whatever is left sits in a cycle: each such resource stands alone.
  for (const r of resources) {
    if (!placed.has(r.id)) {
      placed.add(r.id);
      chains.push([r]);
    }
  }
  return chains
    .map((c, i) => ({ c, i }))
    .sort((a, b) => b.c.length - a.c.length || a.i - b.i)
    .map((x) => x.c);
}

/** Collector state of a resource, or null when no collector watches it. */
export function resourceState(resourceId: string, collectors: readonly CollectorShort[] | undefined): Level | null {
  const own = (collectors ?? []).filter((c) => c.resourceId === resourceId);
  if (own.length === 0) return null;
  const states = own.map((c) => c.status ?? c.lastStatus);
  if (states.includes("down")) return "down";
  if (states.includes("warn")) return "warn";
  if (states.every((s) => s === "ok")) return "ok";
  return "unknown";
}

export type ChainNode = {
  id: string;
  kind: string;
  label: string;
  tooltip: string;
  state: Level | null;
};

export type LaneChain = { nodes: ChainNode[]; more: number };

export const CHAIN_NODES = 5;

export function laneChain(
  resources: readonly ResourceRecord[] | undefined,
  collectors: readonly CollectorShort[] | undefined,
): LaneChain {
  const all = resources ?? [];
  const first = resourceChains(all)[0] ?? [];
  const nodes = first.slice(0, CHAIN_NODES).map((r): ChainNode => {
    const kind = r.kind ?? "other";
    let label = providerName(r.provider) || kindName(kind);
    if (kind === "container") label += " · " + (r.container || r.name || "");
    return { id: r.id, kind, label, tooltip: `${kindName(kind)} · ${r.name ?? ""}`, state: resourceState(r.id, collectors) };
  });
  return { nodes, more: Math.max(0, all.length - nodes.length) };
}
