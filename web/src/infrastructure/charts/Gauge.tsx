import { formatNumber } from "../../foundation/display/format";
import { gaugeFraction, gaugeLevel, levelColor } from "./levels";
import { arcPath, arcPoint, GAUGE_RADIUS } from "../../foundation/display/charts/smallCharts";
import "../../foundation/display/charts/charts.css";

export type GaugeProps = {
  value: number | null | undefined;
  max?: number;
  unit?: string;
  warn?: number;
  crit?: number;
  label?: string;
};

export function Gauge({ value, max = 100, unit = "%", warn = 80, crit = 90, label }: GaugeProps) {
  const present = typeof value === "number" && Number.isFinite(value);
  const level = gaugeLevel(value, warn, crit);
  const color = levelColor(level.level);
  const f = gaugeFraction(value, max);
  const tick = (bound: number) => {
    const share = gaugeFraction(bound, max);
    const a = arcPoint(share, GAUGE_RADIUS - 7);
    const b = arcPoint(share, GAUGE_RADIUS + 7);
    return <line x1={a.x} y1={a.y} x2={b.x} y2={b.y} />;
  };
  return (
    <div className="cv-gauge">
      <div className="cv-gauge-dial">
      <svg viewBox="0 0 120 64" className="cv-gauge-arc" aria-hidden="true">
        <path d={arcPath(1)} className="cv-gauge-track" />
        {f > 0 ? <path d={arcPath(f)} className="cv-gauge-fill" style={{ stroke: color }} /> : null}
        <g className="cv-gauge-ticks">
          {tick(warn)}
          {tick(crit)}
        </g>
      </svg>
      <div className="cv-gauge-value">
        {present ? formatNumber(value) : "—"}
        {unit ? <small>{unit}</small> : null}
      </div>
      </div>
      <div className="cv-gauge-label" style={{ color }}>
        {label || level.text}
      </div>
    </div>
  );
}
