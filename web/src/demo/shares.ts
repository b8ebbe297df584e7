import { projectWidgets, serverRecord, tasksOf, widgetData } from "./boards";
import { fail } from "./errors";
import { recentPoints, lastValue, utc8Midnight } from "./reads";
import type { Json } from "./records";
import { iso, type World } from "./world";

export const SHARES_KEY = "cv.demo.shares";
export const NOT_SHARED = "看板不存在或已停止分享";

export type Board = Json & {
  id: string;
  title: string;
  projectId: string;
  origin: string;
  path: string;
  enabled: boolean;
  tasks: boolean;
};

const SAMPLE: Board = {
  id: "shb_sample",
  title: "灵犀写作 · 运行状态",
  projectId: "prj_lingxi",
  origin: "",
  path: "/status#demo_sample",
  enabled: true,
  architecture: true,
  tasks: true,
  widgetIds: ["w1", "w2", "w5", "w8"],
  serverIds: ["srv_hk1"],
  collectorIds: ["col_l2", "col_l3", "col_l4"],
  tiles: [{ title: "API 延迟", metric: "api.latency_ms", unit: "ms", type: "stat" }],
};

const text = (v: unknown) => (typeof v === "string" ? v : "");

function normalise(raw: Json): Board {
  return {
    ...raw,
    id: text(raw.id),
    title: text(raw.title),
    projectId: text(raw.projectId),
    origin: text(raw.origin),
    path: text(raw.path),
    enabled: raw.enabled === true,
    tasks: raw.tasks === true,
  };
}

/** Reads the stored list; anything that is not a list of boards counts as an empty list. */
export function loadBoards(world: World): Board[] {
  let raw: string | null;
  try {
    raw = world.storage.getItem(SHARES_KEY);
  } catch {
    return [];
  }
  if (raw === null) return [structuredCloneJson(SAMPLE)];
  try {
    const list = JSON.parse(raw);
    if (!Array.isArray(list)) return [];
    return list.filter((b) => b && typeof b === "object" && !Array.isArray(b)).map((b) => normalise(b as Json));
  } catch {
    return [];
  }
}

function saveBoards(world: World, boards: Board[]) {
  try {
    world.storage.setItem(SHARES_KEY, JSON.stringify(boards));
  } catch {
    // A full or blocked storage keeps the change for this page load only.
  }
}

const structuredCloneJson = <T>(v: T): T => JSON.parse(JSON.stringify(v));

/** The shared id counter restarts on every load while boards persist: skip values already taken. */
function fresh(world: World, boards: Board[], make: (n: number) => string, field: "id" | "path"): string {
  for (;;) {
    const value = make(world.nextId());
    if (!boards.some((b) => b[field] === value)) return value;
  }
}

export function shareOperation(world: World, method: string, body: Json): unknown {
  const boards = loadBoards(world);
  const op = method === "GET" ? "list" : text(body.op);
  if (op === "list" || (method !== "GET" && !op && !body.board)) return boards;
  if (op === "read") return readBoard(world, boards, text(body.token));

  const id = text(body.id) || text((body.board as Json | undefined)?.id);
  const index = id ? boards.findIndex((b) => b.id === id) : -1;
  const existing = index >= 0 ? boards[index] : undefined;

  if (op === "delete") {
    if (index >= 0) {
      boards.splice(index, 1);
      saveBoards(world, boards);
    }
    return { ok: true };
  }

  const given = body.board && typeof body.board === "object" && !Array.isArray(body.board) ? (body.board as Json) : null;
  let board: Board;
  if (op === "design") {
    // Only the design changes; the rest of the stored board stays.
    if (!existing) fail(NOT_SHARED, 404);
    board = { ...existing!, design: given?.design ?? {} };
  } else if (given && op !== "disable" && op !== "rotate") {
    board = normalise(given);
  } else if (existing) {
    board = { ...existing };
  } else {
    fail(NOT_SHARED, 404);
  }
  board = board!;
  if (op === "disable") board.enabled = false;

  if (!board.id) board.id = fresh(world, boards, (n) => "shb_" + n, "id");
  if (board.enabled) {
    const needsLink =
      !board.path || op === "rotate" || (existing !== undefined && existing.origin !== board.origin) || (board.tasks && !existing?.tasks);
    if (needsLink) board.path = fresh(world, boards, (n) => "/status#demo_" + n, "path");
  } else {
    board.path = "";
  }

  if (index >= 0) boards[index] = board;
  else boards.push(board);
  saveBoards(world, boards);
  return board;
}

function maskHost(host: string): string {
  const v4 = host.split(".");
  if (v4.length === 4 && v4.every((p) => /^\d+$/.test(p))) return v4[0] + "." + v4[1] + ".*.*";
  return host.length > 4 ? host.slice(0, 2) + "***" + host.slice(-2) : "***";
}

/** Small stable hash: availability history must not draw from the series' random source. */
function hash(s: string): number {
  let h = 2166136261;
  for (let i = 0; i < s.length; i++) h = Math.imul(h ^ s.charCodeAt(i), 16777619);
  return h >>> 0;
}

function serviceDays(world: World, collectorId: string) {
  const now = world.nowSec();
  const today = Math.floor((now + 28_800) / 86_400);
  const perDay = 288;
  const days = [];
  for (let day = today - 89; day <= today; day++) {
    const h = hash(collectorId + ":" + day);
    const samples = day === today ? Math.max(1, Math.floor((now - utc8Midnight(now)) / 300)) : perDay;
    const warn = h % 11 === 0 ? 1 + (h % 3) : 0;
    const down = h % 29 === 0 ? 1 + (h % 2) : 0;
    days.push({ day, ok: Math.max(0, samples - warn - down), warn, down });
  }
  return days;
}

function readBoard(world: World, boards: Board[], token: string) {
  const board = boards.find((b) => b.enabled && b.path && b.path === "/status#" + token);
  if (!token || !board) fail(NOT_SHARED, 404);
  const b = board!;
  const r = world.records;
  const list = (k: string) => (Array.isArray(b[k]) ? (b[k] as unknown[]).filter((x) => typeof x === "string") as string[] : []);
  const design = (b.design && typeof b.design === "object" ? b.design : undefined) as Json | undefined;
  const styles = (design?.cards && typeof design.cards === "object" ? design.cards : {}) as Json;

  const cards: Json[] = [];
  for (const wid of list("widgetIds")) {
    const w = [...r.widgets, ...world.created].find((x) => x.id === wid);
    if (!w || !["chart", "stat", "gauge"].includes(w.type)) continue;
    cards.push({ ...widgetData(world, w, null), id: w.id, title: w.title, type: w.type, unit: w.config.unit ?? "", style: styles[w.id] ?? {} });
  }
  for (const tile of Array.isArray(b.tiles) ? (b.tiles as Json[]) : []) {
    if (!tile || typeof tile !== "object") continue;
    const own = text(tile.projectId);
    const project = own || b.projectId;
    const metric = text(tile.metric);
    const key = own ? "tile:" + own + ":" + metric : "tile:" + metric;
    const points = world.points(project, metric);
    const base = { id: key, title: text(tile.title), type: tile.type === "chart" ? "chart" : "stat", unit: text(tile.unit), style: styles[key] ?? {} };
    if (base.type === "chart") cards.push({ ...base, series: [{ metric, label: base.title || metric, points: recentPoints(points, world.nowSec(), 24) }] });
    else cards.push({ ...base, value: lastValue(points), spark: recentPoints(points, world.nowSec(), 24, 48) });
  }

  const servers = list("serverIds")
    .map((id) => r.servers.find((s) => s.id === id))
    .filter((s) => s !== undefined)
    .map((s) => {
      const rec = serverRecord(world, s!);
      const mon = rec.monitor as Json | undefined;
      const lv = (mon?.lastValues ?? {}) as Record<string, number>;
      const pick = ["cpu_pct", "mem_pct", "disk_pct", "mem_used_mb", "mem_total_mb", "disk_total_gb"];
      return {
        id: s!.id,
        name: s!.name,
        host: maskHost(s!.host),
        status: s!.status,
        monitor: mon ? { lastRun: mon.lastRun, lastValues: Object.fromEntries(pick.filter((k) => k in lv).map((k) => [k, lv[k]])) } : null,
      };
    });

  const services = list("collectorIds")
    .map((id) => r.collectors.find((c) => c.id === id))
    .filter((c) => c !== undefined)
    .map((c) => ({ id: c!.id, name: c!.name, status: c!.status, lastRun: c!.lastRun, days: serviceDays(world, c!.id) }));

  let graph: Json | null = null;
  if (b.architecture === true && b.projectId) {
    const topo = projectWidgets(world, b.projectId).find((w) => w.type === "resources" && w.config.topology);
    graph = {
      resources: r.resources
        .filter((res) => res.projectIds.includes(b.projectId))
        .map(({ endpoint: _e, meta: _m, notes: _n, ...rest }) => ({ ...rest, endpoint: "", meta: {} })),
      config: topo ? { topology: topo.config.topology } : {},
    };
  }

  const logs = b.tasks && b.projectId ? tasksOf(world, b.projectId).slice(0, 50) : [];
  const out: Json = { title: b.title, at: iso(world.nowSec()), tasks: b.tasks, logs, servers, services, graph, cards };
  if (design) out.design = design;
  return out;
}
