// What each widget kind shows, as plain values; the components only draw these.
import { formatNumber } from "../foundation/display/format";
import { rangeLabel } from "../foundation/display/ranges";
import { relativeTime } from "../foundation/display/time";
import { validTopology } from "../infrastructure/map/graph";
import type { Topology } from "../infrastructure/map/types";

export type WidgetView = {
  columns?: number;
  mobileColumns?: number;
  height?: number;
  code?: string;
  miniCode?: string;
  inputs?: { project?: string; metric?: string; label?: string }[];
  [key: string]: unknown;
};

export type WidgetRecord = {
  id?: string;
  projectId?: string;
  type: string;
  title?: string;
  size?: string;
  pinned?: boolean;
  order?: number;
  config?: Record<string, any> & { view?: WidgetView };
  data?: Record<string, any>;
  updatedAt?: string;
};

export type Sample = { t: number; v: number };

export const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
export const list = (v: unknown): any[] => (Array.isArray(v) ? v : []);
export const samples = (v: unknown): Sample[] => list(v).filter((p) => p && num(p.t) !== null && num(p.v) !== null);
const text = (v: unknown): string => (typeof v === "string" ? v : "");

export const viewOf = (w: WidgetRecord): WidgetView => {
  const v = w.config?.view;
  return v && typeof v === "object" && !Array.isArray(v) ? v : {};
};

/** Display code of the widget's view, when there is any. */
export const viewCode = (w: WidgetRecord): string | null => {
  const c = viewOf(w).code;
  return typeof c === "string" && c.trim() ? c : null;
};

/* ---------- widths ---------- */

export const SIZES = ["sm", "md", "lg", "xl"] as const;
export const SPANS: Record<string, number> = { sm: 3, md: 4, lg: 6, xl: 12 };

export const sizeOf = (w: WidgetRecord): string => (SIZES.includes(w.size as never) ? (w.size as string) : "md");

export function nextSize(size: string | undefined): string {
  const i = SIZES.indexOf((SIZES.includes(size as never) ? size : "md") as (typeof SIZES)[number]);
  return SIZES[(i + 1) % SIZES.length];
}

/** The view's own desktop span (1–12), or null for the size's default. */
export function viewColumns(w: WidgetRecord | null | undefined): number | null {
  const c = num(w ? viewOf(w).columns : null);
  return c !== null && c >= 1 && c <= 12 ? Math.round(c) : null;
}

export function viewMobileColumns(w: WidgetRecord): 1 | 2 | null {
  const c = num(viewOf(w).mobileColumns);
  return c === 1 || c === 2 ? c : null;
}

/** Stat and gauge widgets that are not full width share a row of the narrow project grid. */
export const halfOnNarrowBoard = (w: WidgetRecord) => (w.type === "stat" || w.type === "gauge") && sizeOf(w) !== "xl";

/* ---------- menu ---------- */

export type MenuEntry = "custom" | "ranking" | "pin" | "width" | "delete";

/** The card menu's entries in their order, narrowed to what the board offers. */
export function menuEntries(w: WidgetRecord, offers: readonly MenuEntry[]): MenuEntry[] {
  if (!w.id) return [];
  const all: MenuEntry[] = ["custom"];
  // Rankings belong to project boards, where the ranking editor saves them.
  if (w.type === "ranking" && w.projectId) all.push("ranking");
  if (w.projectId) all.push("pin");
  if (viewColumns(w) === null) all.push("width");
  all.push("delete");
  return all.filter((e) => offers.includes(e));
}

export const deleteQuestion = (title: string | undefined) => `删除组件「${title ?? ""}」？`;
export const TRAFFIC_DELETE_QUESTION = "删除此图并恢复架构的默认流量图？";

/* ---------- stat ---------- */

/** The muted line under a value: the hint, else the aggregation's range, else when it was taken. */
export function statNote(config: Record<string, any>, data: Record<string, any>, now = Date.now()): string {
  if (text(config.hint)) return config.hint;
  if (text(config.agg) && config.agg !== "last") return "近 " + rangeLabel(data.range ?? config.range);
  if (data.at === undefined || data.at === null || data.at === "") return "";
  return relativeTime(data.at, now);
}

export function sourcesNote(data: Record<string, any>): string {
  const expected = num(data.expected);
  const available = num(data.available) ?? 0;
  return expected !== null && expected > available ? `已采集 ${available}/${expected} 个来源` : "";
}

/* ---------- chart ---------- */

const CYCLES: [RegExp, number[]][] = [
  [/mem_|memory/, [2, 7, 4, 8]],
  [/cpu_/, [1, 6, 3, 5]],
  [/disk_/, [3, 6, 4, 1]],
];

/** A series' palette colour by its metric name; undefined leaves the chart's default. */
export function metricColor(metric: unknown, index: number): string | undefined {
  const name = text(metric);
  for (const [re, cycle] of CYCLES) if (re.test(name)) return `var(--s${cycle[index % cycle.length]})`;
  return undefined;
}

export type ChartLine = { label: string; points: Sample[]; color?: string; kind?: "line" | "area" | "bar"; stack?: string };

const KINDS = new Set(["line", "area", "bar"]);

export function chartLines(data: Record<string, any>, config: Record<string, any>): ChartLine[] {
  const own = list(config.series);
  return list(data.series).map((s, i) => {
    const cfg = own.find((c) => c && s && c.metric && c.metric === s.metric) ?? own[i] ?? {};
    const kind = KINDS.has(s?.kind) ? s.kind : KINDS.has(cfg?.kind) ? cfg.kind : undefined;
    const stack = text(s?.stack) || text(cfg?.stack) || undefined;
    const color = text(s?.color) || text(cfg?.color) || metricColor(s?.metric, i);
    return { label: String(s?.label ?? s?.metric ?? `#${i + 1}`), points: samples(s?.points), color, kind, stack };
  });
}

export const chartKind = (config: Record<string, any>): "line" | "area" | "bar" =>
  config.kind === "line" || config.kind === "bar" ? config.kind : "area";

export function chartHeight(w: WidgetRecord, compact: boolean): number {
  if (compact) return 120;
  return num(viewOf(w).height) ?? num(w.config?.height) ?? 190;
}

/** The featured chart's figures: the first series' latest value and its sampled peak. */
export function featuredFigures(w: WidgetRecord): { current: string; peak: string | null } | null {
  const config = w.config ?? {};
  const data = w.data ?? {};
  const first = list(data.series)[0];
  const latest = num(first?.latest);
  if (latest === null) return null;
  const unit = text(config.unit);
  const d = num(config.decimals) ?? undefined;
  const peak = num(first?.peak);
  return {
    current: "当前" + formatNumber(latest, d) + unit,
    peak: peak === null ? null : "近 " + rangeLabel(data.range ?? config.range) + " 采样峰值 " + formatNumber(peak, d) + unit,
  };
}

/* ---------- ranking ---------- */

const AGG_NAMES: Record<string, string> = { last: "最新值", sum: "区间求和", increase: "累计增量", avg: "平均值", max: "峰值" };
export const AGGREGATIONS = Object.entries(AGG_NAMES).map(([value, label]) => ({ value, label }));
export const aggName = (agg: unknown) => AGG_NAMES[text(agg)] ?? AGG_NAMES.last;

export function rankingDecimals(decimals: unknown, value: number): number {
  const d = num(decimals);
  if (d === null) return Number.isInteger(value) ? 0 : 2;
  return Math.min(6, Math.max(0, Math.round(d)));
}

export function shareText(share: unknown, total: unknown): string {
  const t = num(total);
  if (t === null || t <= 0) return "—";
  const s = num(share) ?? 0;
  if (s > 0 && s < 0.1) return "<0.1%";
  return s.toFixed(1) + "%";
}

/** How many rows show before the toggle: 3 in compact places, else the limit (8 by default, at least 1). */
export function rankingLimit(limit: unknown, compact: boolean): number {
  if (compact) return 3;
  const n = num(limit);
  if (n === null || n === 0) return 8;
  return Math.max(1, Math.floor(n));
}

export type RankingRow = { rank: number; label: string; detail: string; value: string; share: number; shareText: string };

export type RankingModel = {
  head: string;
  total: string;
  titles: [string, string, string];
  rows: RankingRow[];
  shown: number;
  notes: string[];
  empty: string | null;
};

export function rankingModel(config: Record<string, any>, data: Record<string, any>, compact: boolean): RankingModel {
  const collector = !!text(config.collector_id);
  const unit = text(config.unit);
  const rows = list(data.rows).filter((r) => r && typeof r === "object");
  const totalValue = num(data.total);
  const fmt = (v: number | null) => (v === null ? "—" : formatNumber(v, rankingDecimals(config.decimals, v)) + unit);
  const count = num(data.count) ?? 0;
  const missing = num(data.missing) ?? 0;
  const notes: string[] = [];
  if (missing > 0) notes.push(`${missing} 项数据不足，未计入合计`);
  if (count > rows.length) notes.push(`仅显示前 ${rows.length} 项，占比按全部 ${count} 项计算`);
  return {
    head: collector ? "最新采集" : `近 ${rangeLabel(data.range ?? config.range)} · ${aggName(config.agg)}`,
    total: "合计 " + fmt(totalValue),
    titles: [text(config.labelTitle) || "名称", text(config.valueTitle) || "数值", "占比"],
    rows: rows.map((r, i) => {
      const share = num(r.share) ?? 0;
      return {
        rank: i + 1,
        label: String(r.label ?? ""),
        detail: r.detail === undefined || r.detail === null ? "" : String(r.detail),
        value: fmt(num(r.value)),
        share: Math.max(0, Math.min(100, share)),
        shareText: shareText(share, totalValue),
      };
    }),
    shown: rankingLimit(config.limit, compact),
    notes,
    empty: rows.length ? null : collector ? "暂无有效明细，请检查采集器数据和字段名" : "暂无有效数据，请检查指标和采样时间",
  };
}

/* ---------- progress ---------- */

export type ProgressModel =
  | { mode: "metric"; value: string; max: string; fraction: number }
  | {
      mode: "tasks";
      success: number;
      failed: number;
      total: number;
      running: number;
      queued: number;
      rate: number;
      segments: { status: "success" | "failed" | "running" | "queued"; fraction: number }[];
    };

export function progressModel(config: Record<string, any>, data: Record<string, any>): ProgressModel {
  if (text(config.metric)) {
    const value = num(data.value);
    const max = num(data.max);
    const fraction = value !== null && max ? Math.max(0, Math.min(1, value / max)) : 0;
    return { mode: "metric", value: formatNumber(value), max: formatNumber(max), fraction };
  }
  const c = (data.counts ?? {}) as Record<string, unknown>;
  const n = (k: string) => num(c[k]) ?? 0;
  const total = Math.max(n("total"), num(data.expected) ?? 0);
  const [success, failed, running, queued] = [n("success"), n("failed"), n("running"), n("queued")];
  const base = Math.max(total, 1);
  return {
    mode: "tasks",
    success,
    failed,
    total,
    running,
    queued,
    rate: total ? (success / total) * 100 : 0,
    segments: (["success", "failed", "running", "queued"] as const).map((status) => ({ status, fraction: n(status) / base })),
  };
}

/* ---------- table ---------- */

export const TABLE_ROWS = 50;

export type TableModel = { columns: { key: string; label: string; numeric: boolean }[]; rows: { text: string; numeric: boolean }[][] };

export function tableModel(config: Record<string, any>, data: Record<string, any>): TableModel {
  const rows = list(data.rows).filter((r) => r && typeof r === "object" && !Array.isArray(r));
  const own = list(config.columns).filter((c) => c && typeof c.key === "string");
  const columns = own.length
    ? own.map((c) => ({ key: c.key as string, label: text(c.label) || c.key }))
    : Object.keys(rows[0] ?? {}).map((k) => ({ key: k, label: k }));
  const shown = rows.slice(0, TABLE_ROWS);
  return {
    // A column of numbers only is right-aligned, its heading too.
    columns: columns.map((c) => ({ ...c, numeric: shown.length > 0 && shown.every((r) => typeof r[c.key] === "number") })),
    rows: shown.map((r) =>
      columns.map(({ key }) => {
        const v = r[key];
        if (typeof v === "number") return { text: formatNumber(v), numeric: true };
        if (v === null || v === undefined) return { text: "", numeric: false };
        return { text: typeof v === "object" ? JSON.stringify(v) : String(v), numeric: false };
      }),
    ),
  };
}

/* ---------- alerts ---------- */

export const alertLevel = (a: { status?: unknown; severity?: unknown }) =>
  a.status === "resolved" ? "ok" : a.severity === "critical" ? "down" : "warn";

/* ---------- project board ---------- */

export type BoardLayout = {
  traffic: WidgetRecord | null;
  featured: WidgetRecord | null;
  /** The architecture widget with a valid topology; the project page draws it itself. */
  topologyWidget: WidgetRecord | null;
  topology: Topology | null;
  /** Whether the architecture names a traffic or request metric, so a default traffic chart exists. */
  defaultTraffic: boolean;
  grid: WidgetRecord[];
};

export function boardLayout(board: readonly WidgetRecord[] | null | undefined): BoardLayout {
  const all = (board ?? []).filter((w) => w && typeof w === "object");
  const charts = all.filter((w) => w.type === "chart");
  const traffic = charts.find((w) => w.config?.placement === "traffic") ?? null;
  const featured = charts.find((w) => w !== traffic && !!w.config?.featured) ?? null;
  let topologyWidget: WidgetRecord | null = null;
  let topology: Topology | null = null;
  for (const w of all) {
    if (w.type !== "resources") continue;
    const t = validTopology(w.config?.topology);
    if (t) {
      topologyWidget = w;
      topology = t;
      break;
    }
  }
  const defaultTraffic = !!topology?.groups.some((g) => !!text(g.traffic_metric) || !!text(g.requests_metric));
  return {
    traffic,
    featured,
    topologyWidget,
    topology,
    defaultTraffic,
    grid: all.filter((w) => w !== traffic && w !== featured && w !== topologyWidget),
  };
}

/** The trend row's split: the element with its own columns spans them and the other the rest. */
export function trendSplit(featured: WidgetRecord | null, traffic: WidgetRecord | null): { first: number; second: number } | null {
  // Nothing left of the 12 columns: the other element takes a row of its own.
  const rest = (c: number) => 12 - c || 12;
  const f = viewColumns(featured);
  if (f !== null) return { first: f, second: rest(f) };
  const t = viewColumns(traffic);
  if (t === null) return null;
  return featured ? { first: rest(t), second: t } : { first: t, second: rest(t) };
}

/** The JSON shown for the data of a view: two-space indent, lists cut to 4 entries, at most 4,800 characters. */
export function dataPreviewText(data: unknown): string {
  const cut = (v: unknown): unknown => {
    if (Array.isArray(v)) return v.slice(0, 4).map(cut);
    if (v && typeof v === "object") return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, cut(x)]));
    return v;
  };
  const s = JSON.stringify(cut(data ?? {}), null, 2) ?? "";
  return s.length > 4800 ? s.slice(0, 4800) : s;
}
