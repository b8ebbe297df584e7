// What the resources table writes in its address and notes columns.

import type { CollectorRecord, ResourceRecord, ServerRecord } from "../types";

/** Endpoint, then " · " and the server (with " / " and the container) when it runs on one. */
export function addressText(r: ResourceRecord, serverName?: string): string {
  let text = r.endpoint ?? "";
  if (r.serverId) {
    const where = (serverName || r.serverId) + (r.container ? " / " + r.container : "");
    text = text ? text + " · " + where : where;
  }
  return text;
}

/** Resources shared by several projects carry a pill with the count. */
export function sharedPill(r: ResourceRecord): string | null {
  const n = Array.isArray(r.projectIds) ? r.projectIds.length : 0;
  return n > 1 ? `共享 ${n} 个项目` : null;
}

const metaValue = (v: unknown) => (v === null || v === undefined ? "" : typeof v === "object" ? JSON.stringify(v) : String(v));

/** The notes, or else the vendor details written key=value. */
export function notesText(r: ResourceRecord): string {
  if (r.notes) return r.notes;
  if (!r.meta || typeof r.meta !== "object") return "";
  return Object.entries(r.meta)
    .map(([k, v]) => `${k}=${metaValue(v)}`)
    .join(" · ");
}

export function serverNames(servers: readonly unknown[] | undefined): Map<string, string> {
  const m = new Map<string, string>();
  for (const raw of servers ?? []) {
    const s = raw as Partial<ServerRecord> | null;
    if (s && typeof s.id === "string" && s.id) m.set(s.id, s.name || s.host || s.id);
  }
  return m;
}

/** A resource's Docker reading: the enabled Docker collector for it on its server. */
export function dockerReading(r: ResourceRecord, samples: readonly CollectorRecord[] | undefined): CollectorRecord | undefined {
  return (samples ?? []).find(
    (c) => c.type === "docker" && c.enabled !== false && c.resourceId === r.id && (!r.serverId || c.config?.serverId === r.serverId),
  );
}

/** Upstream names of a resource list, for the plain chain view: "name → upstream". */
export function upstreamName(r: ResourceRecord, all: readonly ResourceRecord[]): string | null {
  if (!r.upstream) return null;
  const up = all.find((x) => x.id === r.upstream);
  return up ? up.name || up.id : null;
}

export const removeResourceText = (name: string) => `移除资源「${name}」？`;
