// Benchmark hook: mounts a board of custom widgets and resolves when every frame has reported
// its first result, so a benchmark can time the runtime against the same board without code.
import { createElement, Fragment, useEffect } from "react";
import { createRoot } from "react-dom/client";
import { formatNumber } from "../../foundation/display/format";
import { Sparkline } from "../../foundation/display/charts/Sparkline";
import { DisplayCodeFrame } from "./DisplayCodeFrame";
import { loadRuntime } from "./loader";

export const BENCH_CODE = `function Widget({ ctx }) {
  const line = ctx.lines[0];
  return (
    <div>
      <strong>{ctx.fmt(ctx.metric("value"))}</strong> {ctx.unit}
      <ctx.Sparkline points={line ? line.points : []} height={40} />
    </div>
  );
}
`;

export function benchData(i: number, points = 288) {
  const start = 1_700_000_000;
  return {
    metrics: { value: 1000 + i },
    series: { visits: Array.from({ length: points }, (_, k) => ({ t: start + k * 300, v: 100 + 50 * Math.sin(k / 24 + i) })) },
  };
}

export type BenchResult = { widgets: number; loadMs: number; firstResultMs: number; errors: string[] };

/** Mounts `count` custom widgets into `container`; resolves once each frame has reported. */
export async function mountCustomWidgets(container: HTMLElement, count = 12, code = BENCH_CODE): Promise<BenchResult & { unmount: () => void }> {
  const t0 = performance.now();
  await loadRuntime();
  const loadMs = performance.now() - t0;
  const errors: string[] = [];
  let pending = count;
  let done!: () => void;
  const all = new Promise<void>((resolve) => (done = resolve));
  const seen = new Set<number>();
  const root = createRoot(container);
  const t1 = performance.now();
  root.render(
    createElement(
      Fragment,
      null,
      Array.from({ length: count }, (_, i) =>
        createElement(DisplayCodeFrame, {
          key: i,
          code,
          data: benchData(i),
          title: "组件 " + (i + 1),
          unit: "次",
          height: 120,
          onResult: (error: string) => {
            if (seen.has(i)) return;
            seen.add(i);
            if (error) errors.push(error);
            if (--pending === 0) done();
          },
        }),
      ),
    ),
  );
  await all;
  return { widgets: count, loadMs, firstResultMs: performance.now() - t1, errors, unmount: () => root.unmount() };
}

/**
 * Baseline for a ratio: the same figures drawn in the page without frames; resolves once
 * React has committed them.
 */
export async function mountPlainWidgets(container: HTMLElement, count = 12): Promise<{ ms: number; unmount: () => void }> {
  const root = createRoot(container);
  const t0 = performance.now();
  await new Promise<void>((resolve) => {
    function Done() {
      useEffect(resolve, []);
      return null;
    }
    root.render(
      createElement(
        Fragment,
        null,
        ...Array.from({ length: count }, (_, i) => {
          const d = benchData(i);
          return createElement(
            "div",
            { key: i },
            createElement("strong", null, formatNumber(d.metrics.value)),
            " 次",
            createElement(Sparkline, { points: d.series.visits, height: 40 }),
          );
        }),
        createElement(Done, { key: "done" }),
      ),
    );
  });
  return { ms: performance.now() - t0, unmount: () => root.unmount() };
}
