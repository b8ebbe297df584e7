// Plain line drawings for the showcase; the shared chart primitives can replace them one for one.
import { formatNumber } from "../display/format";
import { clock } from "../display/time";
import type { Series } from "./showcaseData";

const COLOURS = ["var(--s1)", "var(--s2)", "var(--s3)", "var(--s4)"];

export function polylinePoints(values: number[], width: number, height: number, max: number, pad = 2): string {
  if (values.length === 0) return "";
  const top = max > 0 ? max : 1;
  const step = values.length > 1 ? width / (values.length - 1) : 0;
  return values
    .map((v, i) => `${(i * step).toFixed(1)},${(pad + (height - 2 * pad) * (1 - v / top)).toFixed(1)}`)
    .join(" ");
}

export function ShowcaseTimeChart({ series, unit }: { series: Series[]; unit: string }) {
  const W = 600;
  const H = 190;
  const all = series.flatMap((s) => s.points.map((p) => p.v));
  const max = Math.max(1, ...all) * 1.08;
  const first = series[0]?.points ?? [];
  const ticks = first.length ? [first[0], first[Math.floor(first.length / 2)], first[first.length - 1]] : [];
  return (
    <figure className="cv-sc-chart" aria-label={`访问趋势，单位 ${unit}`}>
      <div className="cv-sc-legend">
        {series.map((s, i) => (
          <span key={s.name} className="cv-sc-legend-item">
            <span className="cv-sc-swatch" style={{ background: COLOURS[i % COLOURS.length] }} />
            {s.name}
          </span>
        ))}
        <span className="cv-sc-unit">
          峰值 {formatNumber(Math.max(...all))} {unit}
        </span>
      </div>
      <svg viewBox={`0 0 ${W} ${H}`} preserveAspectRatio="none" className="cv-sc-svg" aria-hidden="true">
        {[0.25, 0.5, 0.75, 1].map((f) => (
          <line key={f} x1="0" x2={W} y1={H * f - 0.5} y2={H * f - 0.5} className="cv-sc-grid" vectorEffect="non-scaling-stroke" />
        ))}
        {series.map((s, i) => (
          <polyline
            key={s.name}
            points={polylinePoints(
              s.points.map((p) => p.v),
              W,
              H,
              max,
            )}
            fill="none"
            stroke={COLOURS[i % COLOURS.length]}
            strokeWidth="1.8"
            strokeLinejoin="round"
            vectorEffect="non-scaling-stroke"
          />
        ))}
      </svg>
      <div className="cv-sc-axis">
        {ticks.map((p) => (
          <span key={p.t}>{clock(p.t)}</span>
        ))}
      </div>
    </figure>
  );
}

export function ShowcaseSparkline({ values, colour = 0 }: { values: number[]; colour?: number }) {
  const W = 120;
  const H = 28;
  return (
    <svg viewBox={`0 0 ${W} ${H}`} preserveAspectRatio="none" className="cv-sc-spark" aria-hidden="true">
      <polyline
        points={polylinePoints(values, W, H, Math.max(1, ...values) * 1.05)}
        fill="none"
        stroke={COLOURS[colour % COLOURS.length]}
        strokeWidth="1.6"
        strokeLinejoin="round"
        vectorEffect="non-scaling-stroke"
      />
    </svg>
  );
}
