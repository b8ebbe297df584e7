import { round1, type Point } from "./series";

const DAY = 86_400;
const UTC8 = 28_800;

/** Start (Unix seconds) of the UTC+8 day that holds t. */
export function utc8Midnight(t: number): number {
  return Math.floor((t + UTC8) / DAY) * DAY - UTC8;
}

/** Cuts points into runs of ⌈count / m⌉, each becoming its first time and its mean. */
export function thin(points: Point[], m: number): Point[] {
  if (m <= 0 || points.length <= m) return points.slice();
  const size = Math.ceil(points.length / m);
  const out: Point[] = [];
  for (let i = 0; i < points.length; i += size) {
    const run = points.slice(i, i + size);
    let sum = 0;
    for (const p of run) sum += p.v;
    out.push({ t: run[0].t, v: round1(sum / run.length) });
  }
  return out;
}

export function recentPoints(points: Point[] | undefined, nowSec: number, hours = 24, m = 160): Point[] {
  if (!points) return [];
  const from = nowSec - hours * 3600;
  return thin(
    points.filter((p) => p.t > from),
    m,
  );
}

export function windowSum(points: Point[] | undefined, nowSec: number, hours: number, offsetHours = 0): number {
  if (!points) return 0;
  const to = nowSec - offsetHours * 3600;
  const from = to - hours * 3600;
  let sum = 0;
  for (const p of points) if (p.t > from && p.t <= to) sum += p.v;
  return round1(sum);
}

export function lastValue(points: Point[] | undefined): number | null {
  return points && points.length ? points[points.length - 1].v : null;
}

export type StatData = { value: number | null; previous: number | null; spark: Point[]; at: number };

export function statData(points: Point[] | undefined, nowSec: number, agg: string | undefined, hours = 24): StatData {
  const spark = recentPoints(points, nowSec, hours, 48);
  if (agg === "sum") {
    return {
      value: windowSum(points, nowSec, hours),
      previous: windowSum(points, nowSec, hours, hours),
      spark,
      at: nowSec,
    };
  }
  return { value: lastValue(points), previous: spark.length ? spark[0].v : null, spark, at: nowSec };
}

export type DayCounterView = {
  mode: "cumulative" | "interval";
  usageBucketMinutes?: number;
  total: number;
  points: Point[];
};

/** Running sum restarting at every UTC+8 midnight; interval mode sums into buckets instead. */
export function dayCounter(points: Point[], mode: string, bucketMinutes: number): DayCounterView {
  let day = NaN;
  let running = 0;
  if (mode !== "interval") {
    const out: Point[] = [];
    for (const p of points) {
      const d = utc8Midnight(p.t);
      if (d !== day) {
        day = d;
        running = 0;
      }
      running = round1(running + p.v);
      out.push({ t: p.t, v: running });
    }
    return { mode: "cumulative", total: running, points: out };
  }
  const bucket = Math.max(1, bucketMinutes) * 60;
  const out: Point[] = [];
  for (const p of points) {
    const d = utc8Midnight(p.t);
    if (d !== day) {
      day = d;
      running = 0;
    }
    running = round1(running + p.v);
    // Buckets are aligned to the UTC+8 day so that none straddles a midnight.
    const start = d + Math.floor((p.t - d) / bucket) * bucket;
    const last = out[out.length - 1];
    if (last && last.t === start) last.v = round1(last.v + p.v);
    else out.push({ t: start, v: p.v });
  }
  return { mode: "interval", usageBucketMinutes: bucketMinutes, total: running, points: out };
}

export const RANGE_HOURS: Record<string, number> = { "1h": 1, "6h": 6, "12h": 12, "24h": 24, "3d": 72, "7d": 168, "30d": 720 };

export function normaliseRange(r: unknown): string {
  return typeof r === "string" && r in RANGE_HOURS ? r : "24h";
}

export function rangeHours(r: unknown): number {
  return RANGE_HOURS[normaliseRange(r)];
}
