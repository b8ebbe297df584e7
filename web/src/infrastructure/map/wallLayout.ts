// The four-column layout of the health wall: data and storage, back ends and containers,
// back-end domains and user entry points, with server frames and provider frames.

import { bareAddress } from "./cards";
import { levelCurve, roundedOutline, roundedPolyline, type Pt } from "./paths";
import type { MapFrame, MapGraph, MapLayout, MapNode, PlacedEdge, PlacedNode } from "./types";

export const WALL_COLUMNS = ["数据与存储", "后端与容器", "后端域名", "用户入口"] as const;

const GAP = 10;
const PAD = 9;
const TOP = 26;
const PROVIDER_HEADER = 29;

const DATA_KINDS = new Set(["database", "storage", "queue", "cache", "server"]);

/** Which of the four columns a node stands in. */
export function wallColumn(n: MapNode, graph: MapGraph): number {
  const kind = n.kind ?? "";
  if (DATA_KINDS.has(kind)) return 0;
  if (kind === "origin") return 2;
  if (kind === "domain" || kind === "cdn") {
    const role = typeof n.meta?.role === "string" ? n.meta.role.toLowerCase() : "";
    if (role === "entry" || role === "public" || role === "frontend") return 3;
    if (role === "api" || role === "backend") return 2;
    const targets = graph.edges.filter((e) => e.from === n.id).map((e) => graph.nodes.get(e.to));
    if (targets.length && targets.every((t) => t && (t.kind === "storage" || t.kind === "frontend"))) return 3;
    const fromFront = graph.edges.some((e) => {
      if (e.to !== n.id) return false;
      const k = graph.nodes.get(e.from)?.kind;
      return k === "frontend" || k === "domain" || k === "cdn";
    });
    if (fromFront) return 2;
    const first = bareAddress(n.endpoint || n.name).split(/[.:/]/)[0] ?? "";
    return /(^|[-_])(api|backend)($|[-_])/i.test(first) ? 2 : 3;
  }
  if (kind === "frontend" && !n.container) return 3;
  return 1;
}

export function wallCardHeight(n: MapNode): number {
  return n.container || n.kind === "container" || (n.kind === "database" && n.serverId) ? 92 : 66;
}

/** Column geometry for `c` shown columns in width `W`. */
export function wallGeometry(c: number, W: number): { X: number; Z: number } {
  const V = W - 18;
  const gap = (x: number) => (V - c * x) / (c - 1);
  const Z = c <= 1 ? 0 : Math.max(30, gap(420), Math.min(54, gap(186)));
  const X = Math.max(150, Math.min(c <= 1 ? 380 : 420, Math.floor((W - ((c - 1) * Z + 18)) / Math.max(1, c))));
  return { X, Z };
}

type Slot = { y: number; h: number };

export function wallLayout({ graph, width, disks }: { graph: MapGraph; width: number; disks: number }): MapLayout {
  const ids = [...graph.nodes.keys()];
  const col = new Map<string, number>();
  for (const id of ids) col.set(id, wallColumn(graph.nodes.get(id)!, graph));
  const shown = [0, 1, 2, 3].filter((c) => ids.some((id) => col.get(id) === c));
  if (shown.length === 0) {
    return { width: 0, height: 0, nodes: [], frames: [], edges: [], natural: false, compact: false, nodeHeight: 0, headings: [] };
  }
  const { X, Z } = wallGeometry(shown.length, Math.max(0, width));
  const colX = (c: number) => PAD + shown.indexOf(c) * (X + Z);
  const H = (id: string) => wallCardHeight(graph.nodes.get(id)!);

  const neighbours = new Map<string, Set<string>>();
  for (const id of ids) neighbours.set(id, new Set());
  for (const e of graph.edges) {
    if (e.from === e.to || !neighbours.has(e.from) || !neighbours.has(e.to)) continue;
    neighbours.get(e.from)!.add(e.to);
    neighbours.get(e.to)!.add(e.from);
  }
  const slot = new Map<string, Slot>();
  const level = (set: readonly string[]) => {
    let sum = 0;
    let n = 0;
    const seen = new Set<string>();
    for (const id of set)
      for (const nb of neighbours.get(id)!) {
        const s = slot.get(nb);
        if (!s || seen.has(nb)) continue;
        seen.add(nb);
        sum += s.y + s.h / 2;
        n++;
      }
    return n ? sum / n : Infinity;
  };
  /** Stacks the cards from `from`; each may first move down toward its neighbours, using up the slack. */
  const place = (list: readonly string[], from: number, slack = 0) => {
    let cur = from;
    let bottom = from;
    for (const id of list) {
      const h = H(id);
      let y = cur;
      const lv = level([id]);
      if (slack > 0 && Number.isFinite(lv)) {
        const want = lv - h / 2 - cur;
        if (want > 0) {
          const d = Math.min(want, slack);
          y += d;
          slack -= d;
        }
      }
      slot.set(id, { y, h });
      bottom = y + h;
      cur = bottom + GAP;
    }
    return { bottom, slack, any: list.length > 0 };
  };

  const frames: MapFrame[] = [];
  const headerTop = 47 + 6 * Math.max(0, disks - 2);
  const inCol = (c: number) => ids.filter((id) => col.get(id) === c);

  // Columns 0 and 1: a frame per server, in first-seen order; free cards afterwards.
  const backIds = ids.filter((id) => col.get(id)! <= 1);
  const serverOrder: string[] = [];
  for (const id of backIds) {
    const s = graph.nodes.get(id)!.serverId;
    if (s && !serverOrder.includes(s)) serverOrder.push(s);
  }
  const free0 = backIds.filter((id) => col.get(id) === 0 && !graph.nodes.get(id)!.serverId);
  const free1 = backIds.filter((id) => col.get(id) === 1 && !graph.nodes.get(id)!.serverId);
  const backCols = shown.filter((c) => c <= 1);
  const frameLeft = backCols.length ? colX(backCols[0]) - PAD : 0;
  const frameRight = backCols.length ? colX(backCols[backCols.length - 1]) + X + PAD : 0;
  let cur = TOP;
  let free0From = TOP;
  serverOrder.forEach((s, i) => {
    const top = cur;
    const a = backIds.filter((id) => col.get(id) === 0 && graph.nodes.get(id)!.serverId === s);
    const b = backIds.filter((id) => col.get(id) === 1 && graph.nodes.get(id)!.serverId === s);
    const start = top + headerTop;
    const r0 = place(a, start);
    const r1 = place(b, start);
    const end0 = r0.any ? r0.bottom : start;
    const end1 = r1.any ? r1.bottom : start;
    const end = Math.max(end0, end1) + PAD;
    const last = i === serverOrder.length - 1;
    const base = { key: "server:" + s, kind: "server" as const, ref: s, nodeIds: [...a, ...b], header: headerTop };
    if (last && a.length && b.length && end1 > end0 + GAP && free0.length && shown.includes(1)) {
      const step = end0 + PAD;
      const mid = colX(1) - PAD;
      const corners: Pt[] = [
        [frameLeft, top],
        [frameRight, top],
        [frameRight, end],
        [mid, end],
        [mid, step],
        [frameLeft, step],
      ];
      frames.push({ ...base, x: frameLeft, y: top, w: frameRight - frameLeft, h: end - top, outline: roundedOutline(corners, 12) });
      free0From = step + GAP;
    } else {
      frames.push({ ...base, x: frameLeft, y: top, w: frameRight - frameLeft, h: end - top });
      free0From = end + GAP;
    }
    cur = end + GAP;
  });
  place(free0, free0From);
  place(free1, cur);

  // Columns 2 and 3: provider groups ordered by their neighbours, sharing out the slack.
  const lowest = () => {
    let b = 0;
    for (const s of slot.values()) b = Math.max(b, s.y + s.h);
    return b;
  };
  for (const c of [2, 3]) {
    const list = inCol(c);
    if (!list.length) continue;
    const groups: { key: string | null; ids: string[]; provider: string; kind: string }[] = [];
    for (const id of list) {
      const n = graph.nodes.get(id)!;
      const provider = n.provider ?? "";
      if (n.kind === "origin" || !provider) {
        groups.push({ key: null, ids: [id], provider: "", kind: n.kind ?? "" });
        continue;
      }
      const key = "provider:" + c + ":" + (n.kind ?? "") + ":" + provider;
      const g = groups.find((x) => x.key === key);
      if (g) g.ids.push(id);
      else groups.push({ key, ids: [id], provider, kind: n.kind ?? "" });
    }
    const byLevel = <T,>(items: T[], lv: (t: T) => number) =>
      items
        .map((t, i) => ({ t, i, v: lv(t) }))
        .sort((a, b) => (a.v === b.v ? a.i - b.i : a.v === Infinity ? 1 : b.v === Infinity ? -1 : a.v - b.v))
        .map((x) => x.t);
    const ordered = byLevel(groups, (g) => level(g.ids)).map((g) => ({ ...g, ids: byLevel(g.ids, (id) => level([id])) }));
    const B = Math.max(TOP, lowest() + PAD);
    const need = ordered.reduce((s, g) => s + (g.key ? PROVIDER_HEADER : 0) + g.ids.reduce((t, id) => t + H(id) + GAP, 0) + PAD, 0);
    let slack = Math.max(0, B - TOP + GAP - need);
    let at = TOP;
    for (const g of ordered) {
      const start = at;
      const header = g.key ? PROVIDER_HEADER : 0;
      const r = place(g.ids, start + header, slack);
      slack = r.slack;
      const end = r.bottom + PAD;
      if (g.key) {
        // The header sits right above the first card, wherever the slack moved it.
        const top = slot.get(g.ids[0])!.y - header;
        frames.push({
          key: g.key,
          kind: "provider",
          ref: g.kind + ":" + g.provider,
          nodeIds: g.ids,
          x: colX(c) - PAD,
          y: top,
          w: X + 2 * PAD,
          h: end - top,
          header,
        });
      }
      at = end + GAP;
    }
  }

  const nodes: PlacedNode[] = ids.map((id) => {
    const s = slot.get(id)!;
    return { id, column: col.get(id)!, x: colX(col.get(id)!), y: s.y, w: X, h: s.h };
  });
  const at = new Map(nodes.map((n) => [n.id, n]));

  const edges: PlacedEdge[] = [];
  const lastShown = shown[shown.length - 1];
  for (const e of graph.edges) {
    const a = at.get(e.to);
    const b = at.get(e.from);
    if (!a || !b || a === b) continue;
    const ay = a.y + a.h / 2;
    const by = b.y + b.h / 2;
    const ia = shown.indexOf(a.column);
    const ib = shown.indexOf(b.column);
    let d: string;
    if (ia === ib) {
      const leftSide = a.column === lastShown;
      const out = shown.length === 1 ? 10 : 22;
      const sx = leftSide ? a.x : a.x + X;
      const ex = leftSide ? b.x - 1 : b.x + X + 1;
      const ox = leftSide ? -out : out;
      d = `M${sx} ${ay} C${sx + ox} ${ay} ${ex + ox} ${by} ${ex} ${by}`;
    } else {
      const rightward = ia < ib;
      const sx = rightward ? a.x + X : a.x;
      const ex = rightward ? b.x - 1 : b.x + X + 1;
      if (Math.abs(ia - ib) === 1) d = levelCurve(sx, ay, ex, by);
      else {
        const dir = rightward ? 1 : -1;
        const pts: Pt[] = [[sx, ay]];
        let y = ay;
        for (let k = ia + dir; k !== ib; k += dir) {
          const c = shown[k];
          const gx = rightward ? colX(c) - Z / 2 : colX(c) + X + Z / 2;
          const blockers = nodes.filter((n) => n.column === c);
          for (let tries = 0; tries < blockers.length + 1; tries++) {
            const hit = blockers.find((n) => y >= n.y - 4 && y <= n.y + n.h + 4);
            if (!hit) break;
            const above = hit.y - 5;
            const below = hit.y + hit.h + 5;
            const ny = Math.abs(above - by) <= Math.abs(below - by) ? above : below;
            pts.push([gx, y], [gx, ny]);
            y = ny;
          }
        }
        const gx = rightward ? b.x - Z / 2 : b.x + X + Z / 2;
        pts.push([gx, y], [gx, by], [ex, by]);
        d = roundedPolyline(pts);
      }
    }
    edges.push({ from: e.from, to: e.to, label: e.label, d });
  }

  let height = 0;
  for (const n of nodes) height = Math.max(height, n.y + n.h + PAD);
  for (const f of frames) height = Math.max(height, f.y + f.h + PAD);
  const widthOut = 2 * PAD + shown.length * X + (shown.length - 1) * Z;
  return {
    width: widthOut,
    height,
    nodes,
    frames,
    edges,
    natural: false,
    compact: false,
    nodeHeight: 0,
    headings: shown.map((c) => ({ title: WALL_COLUMNS[c], x: colX(c), w: X })),
  };
}
