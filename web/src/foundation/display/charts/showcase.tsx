import { useMemo } from "react";
import { Sparkline } from "./Sparkline";
import { TimeChart } from "./TimeChart";
import { seriesColor } from "./format";
import type { ChartSeries, Sample } from "./types";
// One formula for the connect screen's cards and the gallery.
import { SERIES_NAMES, sampleValue, showcaseSeries as sampleSeries } from "../../connect/showcaseData";

export const SHOWCASE_LABELS = SERIES_NAMES;

/** Sample value of point a (0…72) of series r (0…2). */
export const showcaseValue = sampleValue;

/** The three sample series: 73 points, 20 minutes apart, the last at the start of the current hour. */
export function showcaseSeries(now: number = Date.now()): ChartSeries[] {
  return sampleSeries(now).map((s) => ({ label: s.name, points: s.points }));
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
