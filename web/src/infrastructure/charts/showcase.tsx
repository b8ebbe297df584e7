import { useMemo } from "react";
import { Sparkline } from "./Sparkline";
import { TimeChart } from "./TimeChart";
import { seriesColor } from "./format";
import type { ChartSeries, Sample } from "./types";

export const SHOWCASE_LABELS = ["灵犀写作", "潮汐短链", "Mira 官网"] as const;

/** Sample value of point a (0…72) of series r (0…2). */
export function showcaseValue(a: number, r: number): number {
  const c = a / 72;
  const d =
    95 +
    40 * Math.sin(23 * c + r) +
    85 * Math.cos(8 * c + r) +
    650 * Math.exp(-50 * (c - 0.68 + 0.14 * r) ** 2) +
    810 * Math.exp(-185 * (c - 0.94 - 0.07 * r) ** 2) +
    66 * Math.abs(Math.cos(54 * c + r)) +
    50 * Math.sin(128 * c + r);
  return Math.max(18, Math.round(d * (3 - 0.76 * r)));
}

/** The three sample series: 73 points, 20 minutes apart, the last at the start of the current hour. */
export function showcaseSeries(now: number = Date.now()): ChartSeries[] {
  const hour = new Date(now);
  hour.setMinutes(0, 0, 0);
  const last = Math.floor(hour.getTime() / 1000);
  return SHOWCASE_LABELS.map((label, r) => ({
    label,
    points: Array.from({ length: 73 }, (_, a) => ({ t: last - (72 - a) * 1200, v: showcaseValue(a, r) })),
  }));
}

type GivenSeries = { label?: string; name?: string; points: Sample[] };

/** Card 1's chart; draws the computed sample series unless others are given. */
export function ShowcaseTrendChart({ series, height }: { series?: GivenSeries[]; height?: number }) {
  const drawn = useMemo(
    () => (series ? series.map((s) => ({ label: s.label ?? s.name ?? "", points: s.points })) : showcaseSeries()),
    [series],
  );
  return <TimeChart series={drawn} unit="次" height={height} />;
}

/** Sparkline of one sample series (0…2) from point 30 on, in that series' colour. */
export function ShowcaseSparkline({ series, points, height }: { series: number; points?: Sample[]; height?: number }) {
  const drawn = useMemo(() => points ?? (showcaseSeries()[series] ?? showcaseSeries()[0]).points.slice(30), [series, points]);
  return <Sparkline points={drawn} height={height} color={seriesColor(series)} />;
}
