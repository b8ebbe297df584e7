// The default traffic chart of an architecture: which groups it draws, how an answer is read,
// and the words around it.

import { numberWithUnit } from "../../foundation/display/format";
import { curveWord } from "../../foundation/display/format";
import { rangeHours, rangeLabel } from "../../foundation/display/ranges";
import { dayStartUTC8, isDailyUsage, type Sample } from "../charts";
import type { Topology } from "./types";

export type TrafficKind = "traffic" | "requests";

/** The kinds the topology has metrics for; traffic first. */
export function trafficKinds(t: Topology | null): TrafficKind[] {
  if (!t) return [];
  const out: TrafficKind[] = [];
  if (t.groups.some((g) => typeof g.traffic_metric === "string" && g.traffic_metric)) out.push("traffic");
  if (t.groups.some((g) => typeof g.requests_metric === "string" && g.requests_metric)) out.push("requests");
  return out;
}

export function trafficSpecs(t: Topology, kind: TrafficKind): { name: string; metric: string }[] {
  return t.groups
    .map((g) => ({ name: g.name, metric: kind === "traffic" ? g.traffic_metric : g.requests_metric }))
    .filter((s): s is { name: string; metric: string } => typeof s.metric === "string" && !!s.metric);
}

export const trafficUnit = (t: Topology, kind: TrafficKind) => (kind === "requests" ? "次" : t.traffic_unit || "MB");
export const trafficDecimals = (kind: TrafficKind) => (kind === "requests" ? 0 : 2);

export function trafficTitle(specs: readonly { name: string }[], kind: TrafficKind): string {
  return (specs.length === 1 ? specs[0].name : "项目") + (kind === "requests" ? "请求量" : "流量");
}

export type TrafficReading = {
  points: Sample[];
  total: number | null;
  mode: "cumulative" | "interval";
  bucketMinutes?: number;
  from?: number;
  to?: number;
};

/** An object answer is a daily usage series as it stands; a list is read as cumulative samples. */
export function readTraffic(answer: unknown, dailyTotals: boolean, now: number): TrafficReading {
  if (isDailyUsage(answer)) {
    const bucket = answer.mode === "interval" && typeof answer.usageBucketMinutes === "number" ? answer.usageBucketMinutes : undefined;
    return {
      points: answer.points.filter((p) => p && Number.isFinite(p.t) && Number.isFinite(p.v)),
      total: typeof answer.total === "number" ? answer.total : null,
      mode: answer.mode === "interval" ? "interval" : "cumulative",
      bucketMinutes: bucket,
      from: typeof answer.from === "number" ? answer.from : undefined,
      to: typeof answer.to === "number" ? answer.to : undefined,
    };
  }
  let points = (Array.isArray(answer) ? (answer as Sample[]) : []).filter((p) => p && Number.isFinite(p.t) && Number.isFinite(p.v));
  if (dailyTotals) {
    const start = dayStartUTC8(now);
    points = points.filter((p) => p.t >= start);
  }
  return { points, total: points.length ? points[points.length - 1].v : null, mode: "cumulative" };
}

export function trafficPeriod(dailyTotals: boolean, range: string): string {
  return dailyTotals ? "今日累计 · UTC+8" : "近 " + rangeLabel(range);
}

export type SeriesState = { name: string; loading: boolean; error: boolean; reading?: TrafficReading };

/** "网站 1,234.50 MB", or the series' state while it has no total. */
export function seriesFigure(s: SeriesState, several: boolean, kind: TrafficKind, unit: string): string {
  let value: string;
  if (s.error) value = "读取失败";
  else if (s.loading) value = "加载中…";
  else if (!s.reading || s.reading.points.length === 0 || s.reading.total === null) value = "暂无采样";
  else value = numberWithUnit(s.reading.total, " " + unit, trafficDecimals(kind));
  return several ? s.name + " " + value : value;
}

/** The curve mode line of daily totals, with the midnight reset note on long cumulative ranges. */
export function curveModeText(first: TrafficReading | undefined, range: string): string {
  const mode = first?.mode ?? "cumulative";
  let text = curveWord(mode, first?.bucketMinutes);
  if (mode === "cumulative" && rangeHours(range) >= 24) text += " · 每日零点重置";
  return text;
}
