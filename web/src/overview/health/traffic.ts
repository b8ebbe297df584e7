// The wall's 24-hour traffic per project, in megabytes per hour, from the overview board's
// hourly buckets and from the traffic metrics named in the projects' topologies.

import type { Sample } from "../../infrastructure/charts";
import type { ProjectSummary, WidgetRecord } from "../types";
import type { TopologyAnswer } from "./globalMap";

export const UNIT_FACTORS: Readonly<Record<string, number>> = {
  B: 0.000001,
  KB: 0.001,
  MB: 1,
  GB: 1000,
  TB: 1_000_000,
  KiB: 0.001024,
  MiB: 1.048576,
  GiB: 1073.741824,
};

export type TrafficSource = {
  project: string;
  metric: string;
  /** Multiplier to megabytes. */
  factor: number;
  /** A running total that restarts each UTC+8 day. */
  daily: boolean;
  points?: Sample[];
};

const DAY = 86_400;
const HOUR = 3600;
const UTC8 = 28_800;

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const isObj = (v: unknown): v is Record<string, any> => !!v && typeof v === "object" && !Array.isArray(v);

/** Metric names compare with any trailing size unit written as "_bytes". */
export const metricKey = (name: string) => name.replace(/_(?:[kmgt]i?b|bytes)$/i, "_bytes");

export const sameMetric = (a: string, b: string) => metricKey(a) === metricKey(b);

const breakdownOf = (w: WidgetRecord) => (w?.type === "chart" && isObj(w.data?.breakdown) ? w.data!.breakdown : null);

/** The overview board covers another span than one day: the wall asks for a 24-hour board. */
export function needsDayBoard(board: readonly WidgetRecord[] | undefined): boolean {
  return (board ?? []).some((w) => {
    const b = breakdownOf(w);
    return !!b && finite(b.from) && finite(b.to) && b.to - b.from !== DAY;
  });
}

/** Hourly buckets of charts whose unit converts to megabytes. */
export function boardSources(board: readonly WidgetRecord[] | undefined): TrafficSource[] {
  const out: TrafficSource[] = [];
  for (const w of board ?? []) {
    const b = breakdownOf(w);
    const factor = UNIT_FACTORS[String(w?.config?.unit ?? "")];
    if (!b || b.step !== HOUR || !finite(b.from) || factor === undefined || !Array.isArray(b.sources)) continue;
    const start = b.from - (((b.from % HOUR) + HOUR) % HOUR);
    for (const s of b.sources) {
      if (!isObj(s)) continue;
      const values: unknown[] = Array.isArray(s.values) ? s.values : [];
      const points = values.flatMap((v, i) => (finite(v) ? [{ t: start + i * HOUR, v }] : []));
      out.push({ project: String(s.project ?? ""), metric: String(s.metric ?? ""), factor, daily: false, points });
    }
  }
  return out;
}

/** Traffic metrics of the topologies that no known source covers yet; their points are fetched. */
export function topologySources(
  summaries: readonly ProjectSummary[],
  topologies: ReadonlyMap<string, TopologyAnswer | undefined>,
  known: readonly TrafficSource[],
): TrafficSource[] {
  const out: TrafficSource[] = [];
  const all = [...known];
  for (const s of summaries) {
    const pid = s.project?.id;
    const t = pid ? topologies.get(pid)?.topology : undefined;
    if (!pid || !isObj(t) || !Array.isArray(t.groups)) continue;
    const factor = UNIT_FACTORS[typeof t.traffic_unit === "string" && t.traffic_unit ? t.traffic_unit : "MB"];
    if (factor === undefined) continue;
    for (const g of t.groups) {
      const metric = isObj(g) && typeof g.traffic_metric === "string" ? g.traffic_metric : "";
      if (!metric || all.some((k) => k.project === pid && sameMetric(k.metric, metric))) continue;
      const src = { project: pid, metric, factor, daily: t.daily_totals === true };
      out.push(src);
      all.push(src);
    }
  }
  return out;
}

const dayStart = (t: number) => Math.floor((t + UTC8) / DAY) * DAY - UTC8;
const hourOf = (t: number) => Math.floor(t / HOUR) * HOUR;

/** Megabytes per hour per project over the last 24 hours. */
export function hourlyTraffic(sources: readonly TrafficSource[], now: number): Map<string, Map<number, number>> {
  const w = now - DAY;
  const firstHour = hourOf(w);
  const out = new Map<string, Map<number, number>>();
  for (const s of sources) {
    const add = (t: number, v: number) => {
      const h = hourOf(t);
      if (h < firstHour) return;
      let hours = out.get(s.project);
      if (!hours) out.set(s.project, (hours = new Map()));
      hours.set(h, (hours.get(h) ?? 0) + v * s.factor);
    };
    const points = (s.points ?? []).filter((p) => p && finite(p.t) && finite(p.v) && p.v >= 0 && p.t <= now).sort((a, b) => a.t - b.t);
    if (!s.daily) {
      for (const p of points) add(p.t, p.v);
      continue;
    }
    let day: number | null = null;
    let base = 0;
    for (const p of points) {
      const d = dayStart(p.t);
      if (d !== day) {
        // The day's first reading counts whole only when the day began inside the window
        // and the reading lies in its first hour; otherwise it is only the base.
        day = d;
        base = p.v;
        if (p.t - d < HOUR && d >= w) add(p.t, p.v);
        continue;
      }
      if (p.v < base) continue;
      add(p.t, p.v - base);
      base = p.v;
    }
  }
  return out;
}

export type TrafficProject = { id: string; name: string; color: string; points: Sample[]; total: number | null };

export function trafficColor(i: number): string {
  return i < 8 ? `var(--s${i + 1})` : `hsl(${Number(((137.508 * i) % 360).toFixed(3))}, 67%, 60%)`;
}

/** Projects in summary order that have sources, with their hours and totals. */
export function trafficProjects(
  summaries: readonly ProjectSummary[],
  sources: readonly TrafficSource[],
  hours: ReadonlyMap<string, ReadonlyMap<number, number>>,
): TrafficProject[] {
  const withSources = new Set(sources.map((s) => s.project));
  return summaries
    .filter((s) => s.project?.id && withSources.has(s.project.id))
    .map((s, i) => {
      const h = hours.get(s.project.id);
      const points = h ? [...h.entries()].sort((a, b) => a[0] - b[0]).map(([t, v]) => ({ t, v })) : [];
      return {
        id: s.project.id,
        name: s.project.name || s.project.id,
        color: trafficColor(i),
        points,
        total: points.length ? points.reduce((a, p) => a + p.v, 0) : null,
      };
    });
}

/** Other projects fade while some are highlighted, as long as a highlighted one has points. */
export function shownColor(p: TrafficProject, all: readonly TrafficProject[], highlighted: readonly string[] | null): string {
  if (!highlighted || !highlighted.length) return p.color;
  const active = all.some((q) => highlighted.includes(q.id) && q.points.length > 0);
  if (!active || highlighted.includes(p.id)) return p.color;
  return `color-mix(in srgb, ${p.color} 15%, transparent)`;
}

/** Points of a metric answer: a list of samples, or the object form with `points`. */
export function answerPoints(answer: unknown): Sample[] {
  const list = Array.isArray(answer) ? answer : isObj(answer) && Array.isArray(answer.points) ? answer.points : [];
  return list.filter((p: any) => p && finite(p.t) && finite(p.v));
}
