// Shared boards: the record, its public address, and the editor's rules. No React here.
import { targetOrigin } from "../foundation/connections/code";

export type Tile = {
  /** Absent: the board's own project. */
  projectId?: string;
  title: string;
  metric: string;
  unit: string;
  type: "chart" | "stat";
};

export type BoardDesign = Record<string, unknown> & {
  code?: string;
  width?: number;
  sections?: Record<string, Record<string, unknown>>;
  cards?: Record<string, unknown>;
};

export type SharedBoard = {
  id: string;
  title: string;
  projectId: string;
  origin: string;
  path: string;
  enabled: boolean;
  architecture: boolean;
  tasks: boolean;
  widgetIds: string[];
  serverIds: string[];
  collectorIds: string[];
  tiles: Tile[];
  design?: BoardDesign;
};

export type BoardOp = "save" | "delete" | "disable" | "rotate";

export const TITLE_MAX = 80;
export const WIDGET_KINDS = ["chart", "stat", "gauge"];

const text = (v: unknown) => (typeof v === "string" ? v : "");
const strings = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);

export function emptyBoard(): SharedBoard {
  return {
    id: "",
    title: "",
    projectId: "",
    origin: "",
    path: "",
    enabled: false,
    architecture: false,
    tasks: false,
    widgetIds: [],
    serverIds: [],
    collectorIds: [],
    tiles: [],
  };
}

function normaliseTile(raw: unknown): Tile | null {
  if (!isObject(raw)) return null;
  const tile: Tile = {
    title: text(raw.title),
    metric: text(raw.metric),
    unit: text(raw.unit),
    type: raw.type === "chart" ? "chart" : "stat",
  };
  if (text(raw.projectId)) tile.projectId = text(raw.projectId);
  return tile;
}

/** A board as the list answers it, with every field in its expected form. */
export function normaliseBoard(raw: unknown): SharedBoard {
  const r = isObject(raw) ? raw : {};
  const board: SharedBoard = {
    ...emptyBoard(),
    id: text(r.id),
    title: text(r.title),
    projectId: text(r.projectId),
    origin: text(r.origin),
    path: text(r.path),
    enabled: r.enabled === true,
    architecture: r.architecture === true,
    tasks: r.tasks === true,
    widgetIds: strings(r.widgetIds),
    serverIds: strings(r.serverIds),
    collectorIds: strings(r.collectorIds),
    tiles: (Array.isArray(r.tiles) ? r.tiles : []).map(normaliseTile).filter((t): t is Tile => t !== null),
  };
  if (isObject(r.design)) board.design = r.design as BoardDesign;
  return board;
}

export function boardList(raw: unknown): SharedBoard[] {
  return Array.isArray(raw) ? raw.filter(isObject).map(normaliseBoard) : [];
}

/** "3 项服务　1 台服务器　5 个组件 " and, with the task log, "　含业务日志". */
export function countLine(b: SharedBoard): string {
  return (
    b.collectorIds.length +
    " 项服务　" +
    b.serverIds.length +
    " 台服务器　" +
    (b.widgetIds.length + b.tiles.length) +
    " 个组件 " +
    (b.tasks ? "　含业务日志" : "")
  );
}

/**
 * Where a board's link is published: the page itself in demo mode, else the board's own
 * address, the connection's, or the page's. Only http(s) bases are used, so a stored origin
 * can never turn the link into a script address.
 */
export function publicAddress(b: SharedBoard, conn: { kind: string; url: string } | null, pageOrigin: string): string {
  const candidates = conn?.kind === "demo" ? [pageOrigin] : [b.origin, conn?.url ?? "", pageOrigin];
  const base = candidates.map((c) => (c ? targetOrigin(c) && c.trim() : "")).find((c) => c) || pageOrigin;
  return base.replace(/\/+$/, "") + b.path;
}

export function embedCode(address: string): string {
  const src = address.replace(/"/g, "%22");
  return `<iframe src="${src}" title="项目监控" width="100%" height="960" style="border:0" referrerpolicy="no-referrer"></iframe>`;
}

export function tileKey(t: Tile): string {
  return t.projectId ? "tile:" + t.projectId + ":" + t.metric : "tile:" + t.metric;
}

export function cardKeys(b: SharedBoard): string[] {
  return [...b.widgetIds, ...b.tiles.map(tileKey)];
}

/** The board as it is saved: card styles of removed widgets and tiles are dropped. */
export function boardForSave(b: SharedBoard): SharedBoard {
  const out: SharedBoard = { ...b, tiles: b.tiles.map((t) => ({ ...t })) };
  if (b.design) {
    const design: BoardDesign = { ...b.design };
    if (isObject(design.cards)) {
      const keep = new Set(cardKeys(b));
      design.cards = Object.fromEntries(Object.entries(design.cards).filter(([k]) => keep.has(k)));
    }
    out.design = design;
  }
  return out;
}

/**
 * Binds the board to a project (or none): the title is filled when empty, the architecture
 * follows the binding, the task log starts off, and tiles that followed the old board project
 * keep it as their own source. Their key changes with it, so their card style moves along.
 */
export function bindProject(b: SharedBoard, projectId: string, projectName: string): SharedBoard {
  const previous = b.projectId;
  const moved = new Map<string, string>();
  const tiles = b.tiles.map((t) => {
    if (t.projectId || !previous) return t;
    const next = { ...t, projectId: previous };
    moved.set(tileKey(t), tileKey(next));
    return next;
  });
  const out: SharedBoard = {
    ...b,
    projectId,
    title: b.title.trim() === "" && projectId ? projectName + " · 运行状态" : b.title,
    architecture: projectId !== "",
    tasks: false,
    tiles,
  };
  if (moved.size && b.design && isObject(b.design.cards)) {
    const cards = { ...b.design.cards };
    for (const [from, to] of moved) {
      if (!(from in cards)) continue;
      // A card already styled under the new key keeps its own style.
      if (!(to in cards)) cards[to] = cards[from];
      delete cards[from];
    }
    out.design = { ...b.design, cards };
  }
  return out;
}

export function selectionLine(b: SharedBoard): string {
  return `已选 ${b.widgetIds.length + b.tiles.length} 个组件 · ${b.collectorIds.length} 项服务 · ${b.serverIds.length} 台服务器`;
}

export const tileOf = (t: Tile, shown: string, boardProject: string) => (t.projectId || boardProject) === shown;

export function newTile(shown: string, boardProject: string): Tile {
  const tile: Tile = { title: "", metric: "", unit: "", type: "chart" };
  if (shown !== boardProject) tile.projectId = shown;
  return tile;
}

/** "全选" adds every item of the list; "清空" (when all are chosen) removes them all. */
export function allChosen(chosen: string[], items: string[]): boolean {
  return items.length > 0 && items.every((id) => chosen.includes(id));
}

export function toggleAll(chosen: string[], items: string[]): string[] {
  if (allChosen(chosen, items)) return chosen.filter((id) => !items.includes(id));
  return [...chosen, ...items.filter((id) => !chosen.includes(id))];
}

export function toggleOne(chosen: string[], id: string): string[] {
  return chosen.includes(id) ? chosen.filter((x) => x !== id) : [...chosen, id];
}

export type PickItem = { id: string; label: string };

/** Widgets a board can show: charts, stats and gauges of one project, not those summing sources. */
export function pickableWidgets(board: unknown): PickItem[] {
  if (!Array.isArray(board)) return [];
  return board
    .filter((w) => isObject(w) && typeof w.id === "string" && WIDGET_KINDS.includes(text(w.type)))
    .filter((w) => !(isObject(w.config) && "sources" in w.config && w.config.sources !== undefined))
    .map((w) => ({ id: w.id as string, label: text(w.title) || (w.id as string) }));
}

export function pickable(list: unknown, label: (r: Record<string, unknown>) => string): PickItem[] {
  if (!Array.isArray(list)) return [];
  return list
    .filter((r): r is Record<string, unknown> => isObject(r) && typeof r.id === "string")
    .map((r) => ({ id: r.id as string, label: label(r) || (r.id as string) }));
}

export const OP_WORDS: Record<Exclude<BoardOp, "save">, string> = {
  delete: "删除看板",
  disable: "停止分享",
  rotate: "更换链接",
};

export function confirmText(op: Exclude<BoardOp, "save">, title: string): string {
  return OP_WORDS[op] + "「" + title + "」？原链接将失效。";
}

export type BoardErrors = { title?: string; tiles: Record<number, { metric?: string; title?: string }> };

/** Only the required fields are checked here; the server enforces the design limits. */
export function boardErrors(b: SharedBoard): BoardErrors | null {
  const errors: BoardErrors = { tiles: {} };
  let any = false;
  if (!b.title.trim()) {
    errors.title = "请填写看板名称";
    any = true;
  }
  b.tiles.forEach((t, i) => {
    const e: { metric?: string; title?: string } = {};
    if (!t.metric) e.metric = "请选择指标";
    if (!t.title.trim()) e.title = "请填写标题";
    if (e.metric || e.title) {
      errors.tiles[i] = e;
      any = true;
    }
  });
  return any ? errors : null;
}

export function withDesign(b: SharedBoard, change: (d: BoardDesign) => BoardDesign): SharedBoard {
  const design = change({ ...(b.design ?? {}) });
  return { ...b, design };
}

/** 0 ("自动适应") leaves the choice to the page. */
export function setTaskColumns(d: BoardDesign, columns: number): BoardDesign {
  const sections = { ...(isObject(d.sections) ? d.sections : {}) };
  const tasks = { ...(isObject(sections.tasks) ? sections.tasks : {}) };
  if (columns > 0) tasks.columns = columns;
  else delete tasks.columns;
  sections.tasks = tasks;
  return { ...d, sections };
}

export function taskColumns(d: BoardDesign | undefined): number {
  const c = d?.sections?.tasks?.columns;
  return typeof c === "number" && c >= 1 && c <= 5 ? Math.floor(c) : 0;
}

export function setWidth(d: BoardDesign, value: string): BoardDesign {
  const out = { ...d };
  const n = Number(value);
  if (value.trim() === "" || !Number.isFinite(n)) delete out.width;
  else out.width = n;
  return out;
}

export const SAMPLE_CODE = `function Widget({ ctx }) {
  const board = ctx.widget || {};
  const cards = board.cards || [];
  const services = board.services || [];
  const logs = board.logs || [];
  const { TimeChart, fmt, theme } = ctx;
  return (
    <div style={{ display: "grid", gap: 12 }}>
      <div style={{ color: "var(--muted)" }}>
        {services.length} 项服务 · {logs.length} 条任务
      </div>
      <div style={{ display: "grid", gap: 12, gridTemplateColumns: "repeat(auto-fill, minmax(260px, 1fr))" }}>
        {cards.map((card) => (
          <section key={card.id} style={{ background: theme.panel, border: "1px solid var(--line)", borderRadius: 12, padding: 14 }}>
            <h3 style={{ margin: "0 0 8px", fontSize: 14 }}>{card.title}</h3>
            {card.type === "chart" ? (
              <TimeChart series={card.series || []} unit={card.unit} height={150} />
            ) : (
              <div style={{ fontSize: 26, fontWeight: 600 }}>
                {fmt(card.value)}
                <small style={{ marginLeft: 4, fontSize: 13, color: "var(--muted)" }}>{card.unit}</small>
              </div>
            )}
          </section>
        ))}
      </div>
    </div>
  );
}
`;
