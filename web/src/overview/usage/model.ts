// Aggregation behind the usage chart: the server's buckets grouped by project, the counter
// series summed into lines, and the linked choice of a project or a bucket.

import { r2 } from "../../foundation/display/charts/chartLayout";
import { usageTrend } from "../../widgets/runtime/ctx";
import type { ProjectSummary } from "../types";
import { bucketStart, type BucketWindow } from "./format";

export type Sample = { t: number; v: number };
export type Value = number | null;

export type UsageSource = { project: string; metric: string; label: string; values: Value[] };

export type Breakdown = BucketWindow & {
  updatedAt: number;
  sources: UsageSource[];
  /** Number of buckets. */
  n: number;
};

export type UsageSeries = { project: string; metric: string; label: string; counter?: string; color?: string; points: Sample[] };

export type ProjectGroup = {
  id: string;
  name: string;
  color: string;
  sources: UsageSource[];
  values: Value[];
  total: Value;
};

export type ProjectLine = { project: string; label: string; color: string; counter?: string; points: Sample[] };

export type Layout = "projectOverlay" | "projects" | null;

type Data = Record<string, any>;

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const text = (v: unknown) => (typeof v === "string" ? v : v === undefined || v === null ? "" : String(v));
const isObject = (v: unknown): v is Record<string, any> => !!v && typeof v === "object" && !Array.isArray(v);

export function readLayout(config: Data | undefined): Layout {
  const l = config?.usageLayout;
  return l === "projectOverlay" || l === "projects" ? l : null;
}

export function readBreakdown(data: Data | undefined): Breakdown | null {
  const b = data?.breakdown;
  if (!isObject(b) || !finite(b.from) || !finite(b.step) || b.step <= 0) return null;
  const sources: UsageSource[] = (Array.isArray(b.sources) ? b.sources : []).filter(isObject).map((s) => ({
    project: text(s.project),
    metric: text(s.metric),
    label: text(s.label),
    values: (Array.isArray(s.values) ? s.values : []).map((v: unknown) => (finite(v) ? v : null)),
  }));
  const n = Math.max(0, ...sources.map((s) => s.values.length));
  const to = finite(b.to) ? b.to : finite(data?.to) ? data!.to : bucketStart(b.from, b.step, n);
  return { from: b.from, to, step: b.step, updatedAt: finite(b.updatedAt) ? b.updatedAt : 0, sources, n };
}

export function readSeries(data: Data | undefined): UsageSeries[] {
  const list: unknown[] = Array.isArray(data?.series) ? data!.series : [];
  return list.filter(isObject).map((s) => ({
    project: text(s.project),
    metric: text(s.metric),
    label: text(s.label),
    counter: typeof s.counter === "string" ? s.counter : undefined,
    color: typeof s.color === "string" && s.color ? s.color : undefined,
    points: (Array.isArray(s.points) ? s.points : []).filter((p: any) => p && finite(p.t) && finite(p.v)),
  }));
}

export function groupColor(i: number): string {
  return i < 10 ? `var(--stack-${i + 1})` : `hsl(${(137.5 * i) % 360}, 60%, 56%)`;
}

const sumValues = (values: readonly Value[]): Value => {
  let sum: Value = null;
  for (const v of values) if (v !== null) sum = (sum ?? 0) + v;
  return sum;
};

/** Sources grouped by project (colour by first appearance), then ordered by total, largest first. */
export function groupBreakdown(b: Breakdown, projects: readonly ProjectSummary[]): ProjectGroup[] {
  const names = new Map(projects.map((p) => [p.project?.id, p.project?.name]));
  const byId = new Map<string, ProjectGroup>();
  for (const s of b.sources) {
    let g = byId.get(s.project);
    if (!g) {
      g = { id: s.project, name: names.get(s.project) || s.label || s.project, color: groupColor(byId.size), sources: [], values: [], total: null };
      byId.set(s.project, g);
    }
    g.sources.push(s);
  }
  const groups = [...byId.values()];
  for (const g of groups) {
    g.values = Array.from({ length: b.n }, (_, i) => sumValues(g.sources.map((s) => s.values[i] ?? null)));
    g.total = sumValues(g.values);
  }
  // Array.prototype.sort is stable: equal totals keep their order.
  return groups.sort((a, c) => (a.total === null ? (c.total === null ? 0 : 1) : c.total === null ? -1 : c.total - a.total));
}

export function bucketTotals(groups: readonly ProjectGroup[], n: number): Value[] {
  return Array.from({ length: n }, (_, i) => sumValues(groups.map((g) => g.values[i] ?? null)));
}

/** Counter series summed into one line (interval sums, latest day and running totals). */
export function aggregateLines(series: readonly UsageSeries[], from: number, to: number, bucketMinutes?: number | null): Sample[] {
  const bucket = finite(bucketMinutes) && bucketMinutes > 0 ? bucketMinutes * 60 : 0;
  const lines = series.map((s) => ({ label: s.label, counter: s.counter, points: s.points }));
  return usageTrend(lines, from, to, bucket);
}

/** One line per project, in order of first appearance. */
export function projectLines(series: readonly UsageSeries[], from: number, to: number, bucketMinutes?: number | null): ProjectLine[] {
  const byProject = new Map<string, UsageSeries[]>();
  for (const s of series) {
    const list = byProject.get(s.project);
    if (list) list.push(s);
    else byProject.set(s.project, [s]);
  }
  return [...byProject.entries()].map(([project, list]) => ({
    project,
    label: project,
    color: list.find((s) => s.color)?.color ?? "",
    counter: list.every((s) => s.counter === "daily") ? "daily" : undefined,
    points: aggregateLines(list, from, to, bucketMinutes),
  }));
}

const TEN = ["--s1", "--s2", "--s3", "--s4", "--s5", "--s6", "--s7", "--s8", "--stack-8", "--stack-9"].map((v) => `var(${v})`);

/** Names and colours of the project lines; the groups then take their line's colour. */
export function styleLines(lines: readonly ProjectLine[], groups: readonly ProjectGroup[], layout: Layout): { lines: ProjectLine[]; groups: ProjectGroup[] } {
  const byId = new Map(groups.map((g) => [g.id, g]));
  const styled = lines.map((l, i) => {
    const g = byId.get(l.project);
    let color = l.color;
    if (!color && layout === "projectOverlay" && g) color = g.color;
    if (!color && layout === "projects" && i < TEN.length) color = TEN[i];
    if (!color) color = `hsl(${(137.5 * i) % 360}, 65%, 55%)`;
    return { ...l, label: g?.name || l.project, color };
  });
  const colorOf = new Map(styled.map((l) => [l.project, l.color]));
  return { lines: styled, groups: groups.map((g) => (colorOf.has(g.id) ? { ...g, color: colorOf.get(g.id)! } : g)) };
}

/** Label of the single line drawn over the plain stacked bars. */
export function singleLineLabel(data: Data | undefined, series: readonly UsageSeries[]): string {
  const b = data?.usageBucketMinutes;
  if (finite(b) && b > 0) return `${b} 分钟合计`;
  if (data?.usageCurve !== "cumulative") return "分时合计";
  return series.some((s) => s.counter === "daily" || !s.counter) ? "当日累计" : "累计总量";
}

export type Body = "custom" | "projects" | "bars" | "skeleton" | "empty";

export function chooseBody(o: { data: Data | undefined; code: boolean; layout: Layout; groups: number; loading: boolean }): Body {
  if (o.data && o.code) return "custom";
  if (o.layout && o.data && o.groups > 0) return "projects";
  if (o.groups > 0) return "bars";
  if (o.loading) return "skeleton";
  return "empty";
}

/* ---------- linked choice ---------- */

export type Selection = {
  /** The chosen project (focus). */
  chosen: string | null;
  /** The previewed project (mouse resting on it). */
  preview: string | null;
  /** The selected bucket. */
  selected: number | null;
  /** The hovered bucket. */
  hovered: number | null;
};

export const NO_SELECTION: Selection = { chosen: null, preview: null, selected: null, hovered: null };

/** The project drawn in full while the others fade. */
export const highlightOf = (s: Selection): string | null => s.chosen ?? s.preview;

/** The bucket whose values the header, dots and list show. */
export const shownBucket = (s: Selection): number | null => s.hovered ?? s.selected;

export function toggleProject(s: Selection, id: string): Selection {
  return { ...s, chosen: s.chosen === id ? null : id };
}

/**
 * A press on a bucket. With the project choice linked, a press on a segment also toggles that
 * project; the bucket then stays selected unless it and the project were both already chosen.
 */
export function pressBucket(s: Selection, bucket: number, segment: string | null, linked: boolean): Selection {
  if (linked && segment !== null) {
    const wasChosen = s.chosen === segment;
    return {
      ...s,
      chosen: wasChosen ? null : segment,
      selected: s.selected === bucket && wasChosen ? null : bucket,
      hovered: null,
    };
  }
  return { ...s, selected: s.selected === bucket ? null : bucket, hovered: null };
}

/** Lines drawn: all of them, or only the chosen project's. */
export function drawnLines<T extends { project: string }>(lines: readonly T[], chosen: string | null): T[] {
  return chosen === null ? [...lines] : lines.filter((l) => l.project === chosen);
}

/* ---------- ranking ---------- */

export type RankRow = { group: ProjectGroup; value: Value };

/** Rows in group order, or by their value in the selected bucket (largest first, empty last). */
export function rankingRows(groups: readonly ProjectGroup[], selected: number | null): RankRow[] {
  if (selected === null) return groups.map((g) => ({ group: g, value: g.total }));
  const rows = groups.map((g) => ({ group: g, value: g.values[selected] ?? null }));
  return rows.sort((a, b) => (a.value === null ? (b.value === null ? 0 : 1) : b.value === null ? -1 : b.value - a.value));
}

export const FOLDED_ROWS = 3;

/** Folded, the first rows show, plus the highlighted project's row when it lies further down. */
export function visibleRows(rows: readonly RankRow[], folded: boolean, highlight: string | null): RankRow[] {
  if (!folded) return [...rows];
  const head = rows.slice(0, FOLDED_ROWS);
  const extra = rows.slice(FOLDED_ROWS).find((r) => r.group.id === highlight);
  return extra ? [...head, extra] : head;
}

export function sourceValue(s: UsageSource, selected: number | null): Value {
  return selected === null ? sumValues(s.values) : (s.values[selected] ?? null);
}

/** The header's total: all buckets, or the selected one. */
export function shownTotal(totals: readonly Value[], selected: number | null): Value {
  return selected === null ? sumValues(totals) : (totals[selected] ?? null);
}

/* ---------- plot ---------- */

/** The three largest groups of a bucket and the rest summed. */
export function bucketLeaders(groups: readonly ProjectGroup[], i: number): { top: RankRow[]; rest: { count: number; sum: number } | null } {
  const rows = groups
    .map((g) => ({ group: g, value: g.values[i] ?? null }))
    .filter((r): r is { group: ProjectGroup; value: number } => r.value !== null && r.value > 0)
    .sort((a, b) => b.value - a.value);
  const rest = rows.slice(3);
  return { top: rows.slice(0, 3), rest: rest.length ? { count: rest.length, sum: rest.reduce((a, r) => a + r.value, 0) } : null };
}

/** Buckets that carry a time label; every other one is dropped on narrow plots. */
export function timeLabelBuckets(n: number, width: number): number[] {
  if (n <= 0) return [];
  const picks: number[] = [];
  for (let k = 0; k <= 6; k++) {
    if (width <= 500 && k % 2 === 1) continue;
    const i = Math.round((k * (n - 1)) / 6);
    if (!picks.includes(i)) picks.push(i);
  }
  return picks;
}

/** A line's value for a bucket: its latest sample inside it, else its last point. */
export function lineValueAt(points: readonly Sample[], b: Pick<BucketWindow, "from" | "step">, bucket: number | null): Sample | null {
  if (!points.length) return null;
  if (bucket !== null) {
    const s = bucketStart(b.from, b.step, bucket);
    for (let k = points.length - 1; k >= 0; k--) if (points[k].t >= s && points[k].t < s + b.step) return points[k];
  }
  return points[points.length - 1];
}

/** Smooth path through points: each segment leaves and enters its ends flat. */
export function smoothPath(pts: readonly { x: number; y: number }[]): string {
  if (!pts.length) return "";
  // Rounded as the time chart rounds, without making and reading a text for each of thousands of numbers.
  const f = r2;
  let d = `M${f(pts[0].x)},${f(pts[0].y)}`;
  for (let k = 1; k < pts.length; k++) {
    const a = pts[k - 1];
    const b = pts[k];
    const dx = b.x - a.x;
    d += ` C${f(a.x + dx / 3)},${f(a.y)} ${f(a.x + (2 * dx) / 3)},${f(b.y)} ${f(b.x)},${f(b.y)}`;
  }
  return d;
}
