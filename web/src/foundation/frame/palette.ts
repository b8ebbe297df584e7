import type { Connection } from "../connections/store";
import { NAV_ENTRIES } from "./nav";

export type PaletteKind = "screen" | "project" | "server" | "connection";
export type PaletteItem = {
  key: string;
  kind: PaletteKind;
  label: string;
  detail: string;
  /** Lower-cased texts a query is matched against: name, tags, host or url. */
  terms: string[];
  to?: string;
  connectionId?: string;
  active?: boolean;
};

export const PALETTE_GROUPS: Record<PaletteKind, string> = { screen: "页面", project: "项目", server: "服务器", connection: "连接" };

type Named = { id?: unknown; name?: unknown; tags?: unknown };
const text = (v: unknown) => (typeof v === "string" ? v : "");
const tagsOf = (v: unknown) => (Array.isArray(v) ? v.filter((t): t is string => typeof t === "string") : []);
const lower = (list: string[]) => list.filter(Boolean).map((t) => t.toLowerCase());

const SCREENS = [...NAV_ENTRIES, { path: "/health", label: "系统健康总览" }];

/** Everything the palette can open, in its shown order: screens, projects, servers, connections. */
export function paletteItems(input: {
  projects: readonly Named[];
  servers: readonly (Named & { host?: unknown })[];
  connections: readonly Connection[];
  activeId: string;
}): PaletteItem[] {
  const items: PaletteItem[] = SCREENS.map((s) => ({ key: "screen:" + s.path, kind: "screen", label: s.label, detail: s.path, terms: lower([s.label, s.path]), to: s.path }));
  for (const p of input.projects) {
    const id = text(p.id);
    if (!id) continue;
    const tags = tagsOf(p.tags);
    items.push({ key: "project:" + id, kind: "project", label: text(p.name) || id, detail: tags.join(" · "), terms: lower([text(p.name), id, ...tags]), to: "/projects/" + encodeURIComponent(id) });
  }
  for (const s of input.servers) {
    const id = text(s.id);
    if (!id) continue;
    const tags = tagsOf(s.tags);
    const host = text(s.host);
    items.push({ key: "server:" + id, kind: "server", label: text(s.name) || host || id, detail: [host, ...tags].filter(Boolean).join(" · "), terms: lower([text(s.name), host, ...tags]), to: "/servers/" + encodeURIComponent(id) });
  }
  for (const c of input.connections) {
    items.push({ key: "connection:" + c.id, kind: "connection", label: c.name || c.url, detail: c.url, terms: lower([c.name, c.url]), connectionId: c.id, active: c.id === input.activeId });
  }
  return items;
}

/** Items whose texts hold every word of the query (any case); an empty query keeps all. */
export function filterPalette(items: readonly PaletteItem[], query: string): PaletteItem[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return [...items];
  return items.filter((item) => words.every((w) => item.terms.some((t) => t.includes(w))));
}
