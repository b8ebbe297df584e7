// The flow layout of project and server maps: columns by dependency depth, rows that follow
// the neighbours, server frames around what runs on each machine, and the arrows.

import { cardLabel, looksLikeDomain } from "./cards";
import { levelCurve, roundedPolyline } from "./paths";
import type { MapFrame, MapGraph, MapLayout, MapNode, PlacedEdge, PlacedNode } from "./types";

export type FlowInput = {
  graph: MapGraph;
  /** Width available to the layout (the viewport's width less 16). */
  width: number;
  /** Largest number of disks among the shown servers' readings. */
  disks: number;
  /** Server maps: no frames, and cards without links are dealt into columns. */
  grid: boolean;
};

const ENTRY = new Set(["cdn", "domain", "origin"]);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** Column 0 holds the deepest back ends, the last column the user entry points. */
export function flowColumns(graph: MapGraph): string[][] {
  let remaining = [...graph.nodes.keys()];
  const left = new Set(remaining);
  const upstreams = new Map<string, string[]>();
  for (const e of graph.edges) {
    const list = upstreams.get(e.from);
    if (list) list.push(e.to);
    else upstreams.set(e.from, [e.to]);
  }
  const columns: string[][] = [];
  while (remaining.length) {
    let col = remaining.filter((id) => !(upstreams.get(id) ?? []).some((to) => left.has(to)));
    if (col.length === 0) col = [remaining[0]];
    const taken = new Set(col);
    for (const id of col) left.delete(id);
    remaining = remaining.filter((id) => !taken.has(id));
    columns.push(col);
  }
  return columns;
}

/** The server frame a node belongs to outside grid mode, if any. */
export function frameOf(n: MapNode | undefined, grid: boolean): string | null {
  if (grid || !n || ENTRY.has(n.kind ?? "") || !n.serverId) return null;
  return n.serverId;
}

const EMPTY: MapLayout = {
  width: 0,
  height: 0,
  nodes: [],
  frames: [],
  edges: [],
  natural: false,
  compact: false,
  nodeHeight: 0,
  headings: [],
};

export function flowLayout({ graph, width, disks, grid }: FlowInput): MapLayout {
  if (graph.nodes.size === 0) return EMPTY;
  const W0 = Math.max(0, width);
  let columns = flowColumns(graph);
  if (grid && graph.edges.length === 0) {
    const all = columns.flat();
    const k = Math.max(1, Math.min(all.length, Math.floor(W0 / 174)));
    columns = Array.from({ length: k }, () => [] as string[]);
    all.forEach((id, i) => columns[i % k].push(id));
  }
  const h = columns.length;
  const m = Math.max(...columns.map((c) => c.length));
  const natural = !grid && h <= 2;
  const x0 = clamp((W0 / h) * 0.21, 16, 100);

  const node = (id: string) => graph.nodes.get(id)!;
  const frame = new Map<string, string | null>();
  for (const id of graph.nodes.keys()) frame.set(id, frameOf(node(id), grid));
  const servers = [...new Set([...frame.values()].filter((s): s is string => !!s))];
  const hasFrames = servers.length > 0;
  const p = hasFrames ? (W0 < 550 ? 6 : 11) : 1;
  const W = W0 - 2 * p;

  let L = 0;
  for (const n of graph.nodes.values()) {
    const label = cardLabel(n);
    if (looksLikeDomain(label)) L = Math.max(L, label.length);
  }
  const w = Math.max(W < 760 ? 152 : 81, Math.min(208, 28 + Math.ceil(6.4 * L)));
  const g = natural ? 44 : Math.max(16, Math.min(x0, (W - h * w) / Math.max(1, h - 1)));
  const M = natural ? Math.max(180, w) : Math.min(230, Math.max(w, (W - (h - 1) * g) / h));
  const compact = M < 140;

  const tall = [...graph.nodes.values()].some((n) => !!n.container || n.kind === "database");
  const T = natural ? (tall ? 108 : 74) : tall ? (compact ? 146 : 126) : compact ? 100 : 86;
  const P = hasFrames ? (M < 200 ? 56 : 45) + 6 * Math.max(0, disks - 2) : 0;
  const U = T + (servers.length > 1 ? P + p + 14 : 16);
  let height = (m - 1) * U + T + P + p;
  const canvasWidth = h * M + (h - 1) * g + 2 * p;

  // Rows: the first full column in order, then outward, each column against its placed neighbour.
  const rows = new Map<string, number>();
  const neighbours = new Map<string, Set<string>>();
  for (const id of graph.nodes.keys()) neighbours.set(id, new Set());
  for (const e of graph.edges) {
    if (!neighbours.has(e.from) || !neighbours.has(e.to) || e.from === e.to) continue;
    neighbours.get(e.from)!.add(e.to);
    neighbours.get(e.to)!.add(e.from);
  }
  const c0 = columns.findIndex((c) => c.length === m);
  columns[c0].forEach((id, i) => rows.set(id, i));
  const placeAgainst = (col: string[], ref: string[]) => {
    const refSet = new Set(ref);
    const size = col.length;
    const ideal = col.map((id, i) => {
      let nb = [...neighbours.get(id)!].filter((x) => refSet.has(x));
      const own = frame.get(id);
      if (own) {
        const same = nb.filter((x) => frame.get(x) === own);
        if (same.length) nb = same;
      }
      const value = nb.length ? nb.reduce((s, x) => s + rows.get(x)!, 0) / nb.length : i + (m - size) / 2;
      return { id, value, i };
    });
    ideal.sort((a, b) => a.value - b.value || a.i - b.i);
    let prev = -Infinity;
    ideal.forEach((it, j) => {
      const row = Math.min(Math.max(prev + 1, it.value), m - size + j);
      rows.set(it.id, row);
      prev = row;
    });
  };
  for (let c = c0 - 1; c >= 0; c--) placeAgainst(columns[c], columns[c + 1]);
  for (let c = c0 + 1; c < h; c++) placeAgainst(columns[c], columns[c - 1]);

  const placed: PlacedNode[] = [];
  const at = new Map<string, PlacedNode>();
  columns.forEach((col, ci) =>
    col.forEach((id) => {
      const pn = { id, column: ci, x: p + ci * (M + g), y: P + rows.get(id)! * U, w: M, h: T };
      placed.push(pn);
      at.set(id, pn);
    }),
  );

  // Frames: one box per server, or one per node when a foreign card would sit inside the box.
  const frames: MapFrame[] = [];
  for (const s of servers) {
    const members = placed.filter((n) => frame.get(n.id) === s);
    const box = {
      x: Math.min(...members.map((n) => n.x)) - p,
      y: Math.min(...members.map((n) => n.y)) - P,
      r: Math.max(...members.map((n) => n.x + M)) + p,
      b: Math.max(...members.map((n) => n.y + T)) + p,
    };
    const foreign = placed.some(
      (n) => frame.get(n.id) !== s && n.x < box.r && n.x + M > box.x && n.y < box.b && n.y + T > box.y,
    );
    const boxes = foreign ? members.map((n) => ({ ids: [n.id], x: n.x - p, y: n.y - P, r: n.x + M + p, b: n.y + T + p })) : [{ ids: members.map((n) => n.id), ...box }];
    boxes.forEach((b, i) =>
      frames.push({
        key: "server:" + s + (foreign ? ":" + i : ""),
        kind: "server",
        ref: s,
        nodeIds: b.ids,
        x: b.x,
        y: b.y,
        w: b.r - b.x,
        h: b.b - b.y,
        header: P,
      }),
    );
  }

  // Arrows run from the `to` card to the `from` card.
  const edges: PlacedEdge[] = [];
  for (const e of graph.edges) {
    const a = at.get(e.to);
    const b = at.get(e.from);
    if (!a || !b || a === b) continue;
    const sy = a.y + T / 2;
    const ey = b.y + T / 2;
    const rightward = a.x < b.x;
    const sx = rightward ? a.x + M : a.x;
    const ex = rightward ? b.x - 1 : b.x + M + 1;
    let d: string;
    if (Math.abs(b.x - a.x) > M + g + 1) {
      const dir = rightward ? 1 : -1;
      const below = a.y + T + 7;
      height = Math.max(height, a.y + T + 9);
      d = roundedPolyline([
        [sx, sy],
        [sx + (dir * g) / 2, sy],
        [sx + (dir * g) / 2, below],
        [ex - (dir * g) / 2, below],
        [ex - (dir * g) / 2, ey],
        [ex, ey],
      ]);
    } else {
      d = levelCurve(sx, sy, ex, ey);
    }
    edges.push({ from: e.from, to: e.to, label: e.label, d });
  }

  return { width: canvasWidth, height, nodes: placed, frames, edges, natural, compact, nodeHeight: T, headings: [] };
}
