import { createElement } from "react";
import { renderToString } from "react-dom/server";
import { TimeChart } from "../../foundation/display/charts/TimeChart";
import type { ChartSeries } from "../../foundation/display/charts/types";

/** 3 series × 8,640 samples: 30 days at 5-minute steps. */
export function benchSeries(points = 8_640): ChartSeries[] {
  const start = 1_700_000_000;
  return [0, 1, 2].map((r) => ({
    label: "s" + r,
    points: Array.from({ length: points }, (_, i) => ({
      t: start + i * 300,
      v: 100 + 60 * Math.sin(i / 90 + r) + 20 * Math.cos(i / 7 + r * 2),
    })),
  }));
}

/** Milliseconds to render the time chart of `benchSeries()` to a string at 960 px. */
export function benchTimeChart(series: ChartSeries[] = benchSeries()): number {
  const start = performance.now();
  renderToString(createElement(TimeChart, { series, width: 960 }));
  return performance.now() - start;
}

/** Baseline: React alone rendering three paths of the same size, for a ratio against benchTimeChart. */
export function benchReactBaseline(series: ChartSeries[] = benchSeries()): number {
  const paths = series.map((s) => s.points.map((p, i) => `${i ? "C" : "M"}${p.t % 1000},${p.v.toFixed(2)}`).join(""));
  const start = performance.now();
  renderToString(
    createElement("svg", { width: 960, height: 190 }, ...paths.map((d, i) => createElement("path", { key: i, d }))),
  );
  return performance.now() - start;
}
