import { clock, dateClock } from "../time";
import { seriesColor, smallValue } from "./format";
import type { ChartSeries, Sample, SeriesKind } from "./types";

export const MARGIN = { right: 9, top: 8, bottom: 22 } as const;
const DAY = 86_400;
const UTC8 = 28_800;

const round6 = (n: number) => Math.round(n * 1e6) / 1e6;
/** A pixel coordinate to hundredths. */
export const r2 = (n: number) => Math.round(n * 100) / 100;

/** Start of the UTC+8 day that holds `t`, in Unix seconds. */
export const dayStartUTC8 = (t: number) => Math.floor((t + UTC8) / DAY) * DAY - UTC8;

export type StackedBar = Sample & { base: number; top: number };

/**
 * Stacks bar series per group and time; negative and non-negative values stack apart,
 * so a negative bar never eats into the positive column at the same time.
 */
export function stackBars(series: { points: Sample[]; stack?: string }[]): StackedBar[][] {
  const running = new Map<string, number>();
  return series.map((s, i) => {
    const group = s.stack ?? `\u0000${i}`;
    return s.points.map((p) => {
      const key = `${group}\u0001${p.t}\u0001${p.v < 0 ? "-" : "+"}`;
      const base = running.get(key) ?? 0;
      const top = base + p.v;
      running.set(key, top);
      return { t: p.t, v: p.v, base, top };
    });
  });
}

/** Value ticks over [min, max]; the lowest is the plot's bottom and the highest its top. */
export function valueTicks(min: number, max: number, width: number): number[] {
  const count = width < 480 ? 3 : 5;
  const bottom = min;
  let top = max * 1.02;
  if (top === 0) top = 1;
  if (top === bottom) top = bottom + 1;
  const raw = (top - bottom) / count;
  const mag = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 2.5, 5, 10].map((k) => k * mag).find((s) => s >= raw) ?? 10 * mag;
  const first = Math.floor(bottom / step);
  const last = Math.ceil(round6(top / step));
  const ticks: number[] = [];
  for (let i = first; i <= last; i++) ticks.push(round6(i * step));
  return ticks;
}

export function leftMargin(labels: string[], width: number): number {
  const floor = width < 400 ? 38 : 45;
  return labels.reduce((m, l) => Math.max(m, Math.ceil(6.5 * l.length) + 10), floor);
}

export const usesDayFormat = (t0: number, t1: number) => t1 - t0 > 1.5 * DAY;

/** Fractions of the time span that carry a label. */
export function timeLabelFractions(width: number, customLabel: boolean, dayFormat: boolean): number[] {
  if (customLabel && width > 540) return [0, 1, 2, 3, 4, 5, 6, 7, 8].map((i) => i / 8);
  if (width < 400 || (!customLabel && dayFormat && width < 580)) return [0, 0.5, 1];
  return [0, 0.25, 0.5, 0.75, 1];
}

/**
 * Cubic segments with control points a third and two thirds along in time, held at the
 * previous and the next value, so the curve leaves and enters every sample flat.
 */
export function smoothPath(pts: readonly (readonly [number, number])[]): string {
  if (!pts.length) return "";
  let d = `M${r2(pts[0][0])},${r2(pts[0][1])}`;
  for (let i = 1; i < pts.length; i++) {
    const [x0, y0] = pts[i - 1];
    const [x1, y1] = pts[i];
    const dx = x1 - x0;
    d += `C${r2(x0 + dx / 3)},${r2(y0)} ${r2(x0 + (2 * dx) / 3)},${r2(y1)} ${r2(x1)},${r2(y1)}`;
  }
  return d;
}

/**
 * A series denser than the plot is wide draws only what a pixel column can show: each column's
 * first, last, lowest and highest point, in time order. Hover reads the full series, not this.
 */
export function thinToPixels<P>(pts: readonly P[], x: (p: P) => number, y: (p: P) => number, plotWidth: number): readonly P[] {
  if (pts.length <= plotWidth) return pts;
  const out: P[] = [];
  for (let i = 0; i < pts.length; ) {
    const col = Math.floor(x(pts[i]));
    let last = i;
    let lo = i;
    let hi = i;
    while (last + 1 < pts.length && Math.floor(x(pts[last + 1])) === col) {
      last++;
      const v = y(pts[last]);
      if (v < y(pts[lo])) lo = last;
      if (v > y(pts[hi])) hi = last;
    }
    let prev = -1;
    for (const k of [i, Math.min(lo, hi), Math.max(lo, hi), last]) {
      if (k > prev) out.push(pts[k]);
      prev = Math.max(prev, k);
    }
    i = last + 1;
  }
  return out;
}

/** Labels along the axis, a text equal to the one before it dropped (day labels over a week). */
export function distinctLabels<L extends { text: string }>(labels: readonly L[]): L[] {
  return labels.filter((l, i) => i === 0 || l.text !== labels[i - 1].text);
}

export function areaPath(line: string, pts: readonly (readonly [number, number])[], bottom: number): string {
  if (!pts.length) return "";
  const last = pts[pts.length - 1][0];
  return `${line}L${r2(last)},${r2(bottom)}L${r2(pts[0][0])},${r2(bottom)}Z`;
}

/** Shared bar width, split equally among the stack groups standing side by side. */
export function barSlot(plotWidth: number, maxSamples: number, groups: number): { width: number; slot: number } {
  const width = Math.min(70, (plotWidth / Math.max(1, maxSamples)) * 0.72);
  return { width, slot: width / Math.max(1, groups) };
}

/** Left edge of a bar: centred on its time, kept inside the plot, then moved to its group's slot. */
export function barLeft(x: number, width: number, plotLeft: number, plotRight: number, slot: number, groupIndex: number): number {
  const left = Math.min(Math.max(x - width / 2, plotLeft), Math.max(plotLeft, plotRight - width));
  return left + slot * groupIndex;
}

/** Index of the value in a sorted list nearest to `t` (the earlier one on a tie). */
export function nearestIndex(sorted: readonly number[], t: number): number {
  if (!sorted.length) return -1;
  let lo = 0;
  let hi = sorted.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] < t) lo = mid + 1;
    else hi = mid;
  }
  if (lo > 0 && t - sorted[lo - 1] <= sorted[lo] - t) return lo - 1;
  return lo;
}

/** Index of the latest sample not after `t`, or -1. */
function latestNotAfter(points: readonly Sample[], t: number): number {
  let lo = 0;
  let hi = points.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (points[mid].t <= t) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

export type HoverRule = { asOf?: boolean; bucketMinutes?: number };

/** The sample a series shows for the hovered time, or null. */
export function sampleAt(series: Pick<ChartSeries, "points" | "counter">, t: number, rule: HoverRule): Sample | null {
  const pts = series.points;
  if (!pts.length) return null;
  if (rule.asOf && !rule.bucketMinutes) {
    const i = latestNotAfter(pts, t);
    if (i < 0) return null;
    if (series.counter === "daily" && pts[i].t < dayStartUTC8(t)) return null;
    return pts[i];
  }
  const i = latestNotAfter(pts, t);
  const next = Math.min(i + 1, pts.length - 1);
  const p = i >= 0 && t - pts[i].t <= pts[next].t - t ? pts[i] : pts[next];
  if (rule.bucketMinutes && p.t !== t) return null;
  return p;
}

/** Left position of the tooltip's centre, kept off the chart's edges. */
export function tooltipLeft(x: number, width: number): number {
  const lo = Math.min(width / 2, 110);
  const hi = Math.max(width / 2, width - 110);
  return Math.min(Math.max(x, lo), hi);
}

export function tooltipHead(
  t: number,
  opts: { tooltipTime?: (t: number) => string; bucketMinutes?: number },
  now: number,
): string {
  if (opts.tooltipTime) return opts.tooltipTime(t);
  let head = dateClock(t);
  if (opts.bucketMinutes) {
    const end = t + opts.bucketMinutes * 60;
    head += " – " + clock(end);
    if (end > now) head += " · 统计中";
  }
  return head;
}

/** How a touch move is read: small or mostly vertical moves belong to page scrolling. */
export function touchMove(dx: number, dy: number): "scroll" | "wait" | "scrub" {
  const ax = Math.abs(dx);
  const ay = Math.abs(dy);
  if (ay > ax) return "scroll";
  if (ax < 5) return "wait";
  return "scrub";
}

export type ChartInput = {
  series: ChartSeries[];
  kind?: SeriesKind;
  unit?: string;
  height: number;
  width: number;
  from?: number;
  to?: number;
  timeLabel?: (t: number) => string;
  showAxisUnit?: boolean;
  formatValue?: (v: number) => string;
  /** Unix seconds; a `to` later than this does not stretch the axis past the last sample. */
  now?: number;
  /** Samples from this time on are still being counted: lines draw into them dashed. */
  openFrom?: number;
};

export type DrawnSeries = {
  label: string;
  color: string;
  kind: SeriesKind;
  counter?: string;
  points: Sample[];
  /** Index among the drawn series, for gradient ids. */
  index: number;
  line?: string;
  /** The dashed part of the line, into samples still being counted. */
  openLine?: string;
  area?: string;
  end?: { x: number; y: number };
  bars?: { t: number; x: number; y: number; w: number; h: number }[];
};

export type ChartModel = {
  width: number;
  height: number;
  plot: { left: number; right: number; top: number; bottom: number };
  ticks: { value: number; y: number; label: string }[];
  timeLabels: { x: number; text: string; anchor: "start" | "middle" | "end" }[];
  series: DrawnSeries[];
  /** Sample times the pointer snaps to, sorted and unique. */
  hoverTimes: number[];
  /** x of the first series' last sample (for the custom time label cut-off). */
  firstLastX: number;
  t0: number;
  t1: number;
  hasBars: boolean;
  /** x where the samples still being counted begin, when any line reaches them. */
  openX: number | null;
  oneSampleEach: boolean;
  fillOpacity: number;
  x: (t: number) => number;
  y: (v: number) => number;
};

/** Everything the time chart draws, or null when there is nothing to plot. */
export function layoutChart(input: ChartInput): ChartModel | null {
  const { width, height } = input;
  const chartKind = input.kind ?? "area";
  const kept = input.series
    .map((s, i) => ({ s, i }))
    .filter(({ s }) => s.points && s.points.length > 0);
  if (!kept.length || width < 40) return null;

  const kinds = kept.map(({ s }) => s.kind ?? chartKind);
  const barIdx = kept.map((_, i) => i).filter((i) => kinds[i] === "bar");
  const stacked = stackBars(barIdx.map((i) => kept[i].s));

  // A range that reaches into the future (today until midnight) ends at the present.
  const now = input.now ?? Date.now() / 1000;
  let t0 = input.from ?? Infinity;
  let t1 = input.to === undefined ? -Infinity : Math.min(input.to, now);
  let vMin = 0;
  let vMax = 0;
  for (const { s } of kept) {
    for (const p of s.points) {
      if (p.t < t0) t0 = p.t;
      if (p.t > t1) t1 = p.t;
      if (p.v < vMin) vMin = p.v;
      if (p.v > vMax) vMax = p.v;
    }
  }
  for (const bars of stacked)
    for (const b of bars) {
      if (b.top < vMin) vMin = b.top;
      if (b.top > vMax) vMax = b.top;
    }

  const ticks = valueTicks(vMin, vMax, width);
  const axisUnit = input.showAxisUnit && input.unit ? " " + input.unit : "";
  const labels = ticks.map((v) => (input.formatValue ? input.formatValue(v) : smallValue(v) + axisUnit));
  const left = leftMargin(labels, width);
  const plot = { left, right: width - MARGIN.right, top: MARGIN.top, bottom: height - MARGIN.bottom };
  const lo = ticks[0];
  const hi = ticks[ticks.length - 1];
  const span = t1 - t0;
  const plotW = Math.max(0, plot.right - plot.left);
  const plotH = Math.max(0, plot.bottom - plot.top);
  const x = (t: number) => (span > 0 ? plot.left + ((t - t0) / span) * plotW : plot.left + plotW / 2);
  const y = (v: number) => plot.top + ((hi - v) / (hi - lo || 1)) * plotH;

  const dayFormat = usesDayFormat(t0, t1);
  const fmtTime = input.timeLabel ?? (dayFormat ? dateClock : clock);
  const fractions = span > 0 ? timeLabelFractions(width, !!input.timeLabel, dayFormat) : [0.5];
  const timeLabels = distinctLabels(fractions.map((f, i) => ({
    x: plot.left + f * plotW,
    text: fmtTime(t0 + f * span),
    anchor: (fractions.length === 1 ? "middle" : i === 0 ? "start" : i === fractions.length - 1 ? "end" : "middle") as
      | "start"
      | "middle"
      | "end",
  })));

  const groups: string[] = [];
  for (const i of barIdx) {
    const g = kept[i].s.stack ?? `\u0000${i}`;
    if (!groups.includes(g)) groups.push(g);
  }
  const maxBarSamples = barIdx.reduce((m, i) => Math.max(m, kept[i].s.points.length), 0);
  const bar = barSlot(plotW, maxBarSamples, groups.length);

  const openX = input.openFrom === undefined ? null : x(input.openFrom) - 1e-6;
  let anyOpen = false;
  const drawn: DrawnSeries[] = kept.map(({ s, i: original }, k) => {
    const kind = kinds[k];
    const d: DrawnSeries = {
      label: s.label,
      color: s.color ?? seriesColor(original),
      kind,
      counter: s.counter,
      points: s.points,
      index: k,
    };
    if (kind === "bar") {
      const g = groups.indexOf(s.stack ?? `\u0000${k}`);
      d.bars = stacked[barIdx.indexOf(k)].map((b) => {
        const ya = y(b.base);
        const yb = y(b.top);
        return {
          t: b.t,
          x: barLeft(x(b.t), bar.width, plot.left, plot.right, bar.slot, g),
          y: Math.min(ya, yb),
          w: bar.slot,
          h: Math.abs(ya - yb),
        };
      });
    } else {
      const pts = thinToPixels(
        s.points.map((p) => [x(p.t), y(p.v)] as const),
        (p) => p[0],
        (p) => p[1],
        plotW,
      );
      const whole = smoothPath(pts);
      d.line = whole;
      if (kind === "area") d.area = areaPath(whole, pts, y(lo));
      if (openX !== null) {
        // Each segment is drawn on its own, so the two parts join into the same curve.
        const split = pts.findIndex((p) => p[0] >= openX);
        if (split >= 0) {
          d.line = smoothPath(pts.slice(0, split));
          d.openLine = smoothPath(pts.slice(Math.max(0, split - 1)));
          anyOpen = true;
        }
      }
      const last = pts[pts.length - 1];
      d.end = { x: last[0], y: last[1] };
    }
    return d;
  });

  const hasBars = barIdx.length > 0;
  const first = kept[0].s.points;
  const timeSet = new Set<number>();
  for (const { s } of kept) for (const p of s.points) timeSet.add(p.t);
  return {
    width,
    height,
    plot,
    ticks: ticks.map((value, i) => ({ value, y: y(value), label: labels[i] })),
    timeLabels,
    series: drawn,
    hoverTimes: [...timeSet].sort((a, b) => a - b),
    firstLastX: x(first[first.length - 1].t),
    t0,
    t1,
    hasBars,
    openX: anyOpen ? Math.max(plot.left, openX!) : null,
    oneSampleEach: kept.every(({ s }) => s.points.length === 1),
    fillOpacity: kept.length > 1 ? 0.2 : 0.26,
    x,
    y,
  };
}

/** The sample time the pointer at `px` selects, or null when it should clear the hover. */
export function hoverTimeAt(
  model: ChartModel,
  px: number,
  opts: { asOf?: boolean; bucketMinutes?: number; customTimeLabel?: boolean },
): number | null {
  if (opts.customTimeLabel && px > model.firstLastX + 5) return null;
  const times = snapTimes(model, opts);
  if (!times.length) return null;
  const plotW = model.plot.right - model.plot.left;
  const span = model.t1 - model.t0;
  const t = span > 0 && plotW > 0 ? model.t0 + ((px - model.plot.left) / plotW) * span : model.t0;
  return times[nearestIndex(times, t)];
}

/** Times the hover can land on: every sample with asOf, buckets or bars, else the first series'. */
export function snapTimes(model: ChartModel, opts: { asOf?: boolean; bucketMinutes?: number }): number[] {
  const all = opts.asOf || !!opts.bucketMinutes || model.hasBars;
  return all ? model.hoverTimes : model.series[0].points.map((p) => p.t);
}

/** Keyboard stepping: the next or previous snap time, starting from the latest. */
export function stepTime(times: readonly number[], current: number | null, dir: 1 | -1): number | null {
  if (!times.length) return null;
  if (current === null) return times[times.length - 1];
  const i = nearestIndex(times, current);
  return times[Math.min(times.length - 1, Math.max(0, i + dir))];
}
