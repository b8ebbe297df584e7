// What display code receives as `ctx`, derived from a widget's data. Pure, so the page's
// tests and the frame's runtime share it.

export type Point = { t: number; v: number };

export type Line = {
  label: string;
  metric?: string;
  points: Point[];
  counter?: string;
  [key: string]: unknown;
};

export type UsageGroup = { project: string; label: string; points: Point[] };
export type UsageLine = { label: string; points: Point[] };
export type Usage = { groups: UsageGroup[]; total: UsageLine | null; trend: UsageLine | null };

type Data = Record<string, any>;

const DAY = 86_400;
const UTC8 = 8 * 3600;

const isObject = (v: unknown): v is Record<string, any> => !!v && typeof v === "object" && !Array.isArray(v);
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

function pointsOf(v: unknown): Point[] {
  if (!Array.isArray(v)) return [];
  return v.filter((p) => p && finite(p.t) && finite(p.v));
}

/** The chart series of the data: bound inputs first, then `series` as a list or as name → points, then `spark`. */
export function deriveLines(data: Data, title: string): Line[] {
  if (Array.isArray(data.inputs) && data.inputs.length) return data.inputs.map(lineOf);
  if (Array.isArray(data.series)) return data.series.map(lineOf);
  if (isObject(data.series)) {
    return Object.entries(data.series).map(([name, points]) => ({ label: name, metric: name, points: pointsOf(points) }));
  }
  if (data.spark !== undefined && data.spark !== null) return [{ label: title, points: pointsOf(data.spark) }];
  return [];
}

function lineOf(s: unknown): Line {
  const o = isObject(s) ? s : {};
  const label = typeof o.label === "string" && o.label ? o.label : typeof o.metric === "string" ? o.metric : "";
  return { ...o, label, points: pointsOf(o.points) };
}

/** Start of the UTC+8 day that holds `t`. */
export const utc8Day = (t: number) => Math.floor((t + UTC8) / DAY) * DAY - UTC8;

type Source = { project?: unknown; label?: unknown; values?: unknown };

const NO_USAGE: Usage = { groups: [], total: null, trend: null };

/** Per-project usage groups, their total and the trend line of a usage breakdown. */
export function deriveUsage(data: Data, lines: Line[]): Usage {
  const b = data.breakdown;
  const hasInputs = Array.isArray(data.inputs) && data.inputs.length > 0;
  if (hasInputs || !isObject(b)) return NO_USAGE;
  const step = finite(b.step) && b.step > 0 ? b.step : null;
  const from = finite(b.from) ? b.from : null;
  const to = finite(b.to) ? b.to : finite(data.to) ? data.to : null;
  if (step === null || from === null) return NO_USAGE;
  const start = step === DAY ? from : Math.floor(from / step) * step;

  const sources: Source[] = Array.isArray(b.sources) ? b.sources.filter(isObject) : [];
  const groups = new Map<string, { label: string; values: (number | null)[] }>();
  for (const s of sources) {
    const project = typeof s.project === "string" ? s.project : String(s.project ?? "");
    const values = Array.isArray(s.values) ? s.values : [];
    let g = groups.get(project);
    if (!g) {
      g = { label: typeof s.label === "string" ? s.label : project, values: [] };
      groups.set(project, g);
    }
    values.forEach((v, i) => {
      if (g!.values[i] === undefined) g!.values[i] = null;
      if (finite(v)) g!.values[i] = (g!.values[i] ?? 0) + v;
    });
  }

  const ordered = [...groups.entries()].map(([project, g]) => {
    const present = g.values.filter(finite);
    return { project, label: g.label, values: g.values, total: present.length ? present.reduce((a, v) => a + v, 0) : null };
  });
  ordered.sort((a, b) => (b.total ?? -1) - (a.total ?? -1));

  const buckets = Math.max(0, ...ordered.map((g) => g.values.length));
  const total: Point[] = [];
  for (let i = 0; i < buckets; i++) {
    let sum: number | null = null;
    for (const g of ordered) {
      const v = g.values[i];
      if (finite(v)) sum = (sum ?? 0) + v;
    }
    if (sum !== null) total.push({ t: start + i * step, v: sum });
  }

  return {
    groups: ordered.map((g) => ({
      project: g.project,
      label: g.label,
      points: g.values.flatMap((v, i) => (finite(v) ? [{ t: start + i * step, v }] : [])),
    })),
    total: { label: "合计", points: total },
    trend: {
      label: data.usageCurve === "cumulative" ? "累计总量" : "分时合计",
      points: usageTrend(lines, start, to, finite(data.usageBucketMinutes) && data.usageBucketMinutes > 0 ? data.usageBucketMinutes * 60 : 0),
    },
  };
}

/**
 * One value per distinct (bucketed) time: interval data summed at that time, plus the latest
 * value of every running series — day counters restart at UTC+8 midnight.
 */
export function usageTrend(lines: Line[], start: number, to: number | null, bucket: number): Point[] {
  const lower = bucket ? Math.floor(start / bucket) * bucket : start;
  const key = (t: number) => (bucket ? Math.floor(t / bucket) * bucket : t);
  type Kind = "interval" | "total" | "daily";
  const series = lines.map((l) => {
    const kind: Kind = bucket || l.counter === "interval" ? "interval" : l.counter === "total" ? "total" : "daily";
    const points = l.points
      .filter((p) => p.t >= lower && (to === null || p.t <= to))
      .map((p) => ({ t: key(p.t), v: p.v }))
      .sort((a, b) => a.t - b.t);
    return { kind, points };
  });
  const times = [...new Set(series.flatMap((s) => s.points.map((p) => p.t)))].sort((a, b) => a - b);

  const out: Point[] = [];
  const cursor = series.map(() => 0);
  const latest: (Point | null)[] = series.map(() => null);
  for (const t of times) {
    let v = 0;
    series.forEach((s, i) => {
      let atTime = 0;
      while (cursor[i] < s.points.length && s.points[cursor[i]].t <= t) {
        const p = s.points[cursor[i]++];
        if (p.t === t) atTime += p.v;
        latest[i] = p;
      }
      if (s.kind === "interval") v += atTime;
      else if (latest[i]) {
        if (s.kind === "total" || utc8Day(latest[i]!.t) === utc8Day(t)) v += latest[i]!.v;
      }
    });
    out.push({ t, v });
  }
  return out;
}

/** `metric(name)`: the named entry of `data.metrics`, else the last value of the line of that metric. */
export function metricOf(data: Data, lines: Line[], name: string): unknown {
  if (isObject(data.metrics) && Object.prototype.hasOwnProperty.call(data.metrics, name)) return data.metrics[name];
  const line = lines.find((l) => l.metric === name);
  const last = line?.points[line.points.length - 1];
  return last ? last.v : undefined;
}

/** `series(name)`: the named entry of `data.series`, else the points of that line, else nothing. */
export function seriesOf(data: Data, lines: Line[], name: string): unknown {
  if (isObject(data.series) && Object.prototype.hasOwnProperty.call(data.series, name)) return data.series[name];
  const line = lines.find((l) => l.metric === name);
  return line ? line.points : [];
}

export type CtxBase = {
  title: string;
  unit: string;
  height: number | undefined;
  widget: Data;
  lines: Line[];
  usage: Usage;
  metric: (name: string) => unknown;
  series: (name: string) => unknown;
  data: unknown;
  tasks: unknown[];
};

/** Everything of `ctx` that comes from the data; the frame adds the components, `fmt` and the theme. */
export function deriveCtx(input: { data: unknown; title?: unknown; unit?: unknown; height?: unknown }): CtxBase {
  const data: Data = isObject(input.data) ? input.data : {};
  const title = typeof input.title === "string" ? input.title : "";
  const lines = deriveLines(data, title);
  return {
    title,
    unit: typeof input.unit === "string" ? input.unit : "",
    height: finite(input.height) ? input.height : undefined,
    widget: data,
    lines,
    usage: deriveUsage(data, lines),
    metric: (name) => metricOf(data, lines, name),
    series: (name) => seriesOf(data, lines, name),
    data: data.data,
    tasks: Array.isArray(data.tasks) ? data.tasks : [],
  };
}
