// What a map card says: kind, label, caption, tooltip, lamp, readings and Git links.

import { kindName, providerName } from "../../foundation/display/labels";
import type { CollectorRecord, MapEdge, MapNode, MapMode, RepositoryLink, ServerRecord } from "./types";

/** An endpoint without its scheme and trailing slash. */
export function bareAddress(endpoint: string | undefined): string {
  return (endpoint ?? "").trim().replace(/^[a-z][a-z0-9+.-]*:\/\//i, "").replace(/\/+$/, "");
}

export function cardKind(n: MapNode): string {
  return n.container && n.kind !== "database" ? "container" : n.kind || "other";
}

export function kindLabel(kind: string): string {
  return kind === "origin" ? "回源" : kindName(kind);
}

// The helpers below take the card's bare address when the caller already has it: a sheet
// works out hundreds of cards, each of which would otherwise strip its endpoint four times.
export function cardLabel(n: MapNode, address = bareAddress(n.endpoint)): string {
  if (n.kind === "cdn" && address) return address;
  return n.name || address || n.id;
}

const DOMAIN_LIKE = /^[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+)+$/;
export const looksLikeDomain = (text: string) => DOMAIN_LIKE.test(text);

/** The address on a card; narrow cards keep only ":" and the port of an address that ends in one. */
export function cardAddress(n: MapNode, width: number, address = bareAddress(n.endpoint)): string {
  if (width < 145 && address) {
    const port = /:(\d+)$/.exec(address);
    if (port) return ":" + port[1];
  }
  return address;
}

export type CaptionContext = {
  mode: MapMode;
  projectNames?: Record<string, string>;
  /** Names of the groups that hold the node (server maps). */
  groupNames?: string[];
  width: number;
};

const joined = (a: string, b: string) => (a && b ? a + " · " + b : a || b);

export function cardCaption(n: MapNode, ctx: CaptionContext, bare = bareAddress(n.endpoint), label = cardLabel(n, bare)): string {
  let first = "";
  if (ctx.mode === "wall") first = (n.projectIds ?? []).map((id) => ctx.projectNames?.[id] || id).join(" / ");
  else if (ctx.mode === "server") first = (ctx.groupNames ?? []).join(" / ");
  if (!first) first = providerName(n.provider);
  const address = cardAddress(n, ctx.width, bare);
  return joined(first, address !== label ? address : "");
}

export function cardTooltip(n: MapNode, mode: MapMode, linkedNames: string[], address = bareAddress(n.endpoint), label = cardLabel(n, address)): string {
  let text = joined(n.name || label, address && n.name !== address && n.name !== n.endpoint ? address : "");
  if (mode === "wall") {
    if (linkedNames.length) text = joined(text, "关联资源 " + linkedNames.join("、"));
    text = joined(text, (n.projectIds ?? []).length > 1 ? "选择要查看的项目" : "查看项目详情");
  }
  return text;
}

/** Names of the nodes linked to `id` either way, each once. */
export function linkedNames(id: string, edges: readonly MapEdge[], nodes: Map<string, MapNode>): string[] {
  const out: string[] = [];
  for (const e of edges) {
    const other = e.from === id ? e.to : e.to === id ? e.from : null;
    if (!other || other === id) continue;
    const n = nodes.get(other);
    const name = n ? n.name || cardLabel(n) : other;
    if (!out.includes(name)) out.push(name);
  }
  return out;
}

/** The enabled Docker collector of the node on the node's server. */
export function dockerReading(n: MapNode, samples: readonly CollectorRecord[] | undefined): CollectorRecord | undefined {
  return (samples ?? []).find(
    (c) => c && c.type === "docker" && c.enabled !== false && c.resourceId === n.id && c.config?.serverId === n.serverId,
  );
}

export function showsReadings(n: MapNode, mode: MapMode, reading: CollectorRecord | undefined): boolean {
  if (mode === "wall") return !!n.container || n.kind === "container" || !!reading;
  return !!n.container || n.kind === "database";
}

/** Height of a flow-layout card: full row height with readings, else shorter and centred. */
export function flowCardHeight(readings: boolean, natural: boolean, compact: boolean, rowHeight: number): number {
  if (readings) return rowHeight;
  if (natural) return 74;
  return Math.min(rowHeight, compact ? 98 : 86);
}

export type ServerReadings = { collectorId?: string; values: Record<string, number | null | undefined>; disks: unknown[] };

/** A server's readings: its enabled server-health sample, else its monitor. */
export function serverReadings(
  serverId: string,
  samples: readonly CollectorRecord[] | undefined,
  servers: readonly ServerRecord[] | undefined,
): ServerReadings | null {
  const sample = (samples ?? []).find((c) => c && c.type === "server" && c.enabled !== false && c.config?.serverId === serverId);
  if (sample && sample.lastValues) {
    const disks = (sample.lastData as { disks?: unknown } | undefined)?.disks;
    return { collectorId: sample.id, values: sample.lastValues, disks: Array.isArray(disks) ? disks : [] };
  }
  const monitor = (servers ?? []).find((s) => s && s.id === serverId)?.monitor;
  if (monitor && monitor.lastValues) {
    const disks = monitor.lastData?.disks;
    return { collectorId: monitor.id, values: monitor.lastValues, disks: Array.isArray(disks) ? disks : [] };
  }
  return null;
}

export const serverTitle = (s: ServerRecord | undefined) => s?.name || s?.host || "服务器";

// Git links.

/** A repository address as a web page address, or null when it cannot safely be one. */
export function gitWebAddress(url: string | undefined): string | null {
  let text = (url ?? "").trim();
  if (!text) return null;
  const scp = /^git@([^:/\s]+):(.+)$/.exec(text);
  if (scp) text = "https://" + scp[1] + "/" + scp[2].replace(/^\/+/, "");
  else if (/^ssh:\/\//i.test(text)) text = "https://" + text.replace(/^ssh:\/\/(git@)?/i, "");
  if (text.includes("?") || text.includes("#")) return null;
  let u: URL;
  try {
    u = new URL(text);
  } catch {
    return null;
  }
  if (u.protocol !== "http:" && u.protocol !== "https:") return null;
  if (u.username || u.password) return null;
  return u.href.replace(/\.git\/?$/, "");
}

const short = (v: string | undefined) => (v ?? "").slice(0, 7);

export function gitBranch(l: RepositoryLink): string {
  return l.headBranch || l.branch || short(l.head);
}

export function gitTooltip(l: RepositoryLink): string {
  return [l.name, gitBranch(l), short(l.head), l.sha ? "已部署 " + short(l.sha) : ""].filter(Boolean).join(" · ");
}

export type GitLink = { href: string; label: string; title: string; branch: string };

export function gitLinksOf(nodeId: string, links: readonly RepositoryLink[] | undefined, projectId?: string): GitLink[] {
  const out: GitLink[] = [];
  for (const l of links ?? []) {
    if (!l || l.resourceId !== nodeId) continue;
    if (projectId && l.projectId !== projectId) continue;
    const href = gitWebAddress(l.url);
    if (!href) continue;
    out.push({ href, label: "打开 Git 仓库 · " + (l.name ?? ""), title: gitTooltip(l), branch: gitBranch(l) || "Git" });
  }
  return out;
}
