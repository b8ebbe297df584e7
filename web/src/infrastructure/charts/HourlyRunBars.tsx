import { useMemo, useState } from "react";
import { RUN_COLORS, runBars, runTooltip, type HourBucket } from "../../foundation/display/charts/smallCharts";
import "../../foundation/display/charts/charts.css";

const SEGMENT_GAP = 1;

export type HourlyRunBarsProps = { hourly: (HourBucket | null | undefined)[] | null | undefined; height?: number };

export function HourlyRunBars({ hourly, height = 46 }: HourlyRunBarsProps) {
  const bars = useMemo(() => runBars(hourly, height, SEGMENT_GAP), [hourly, height]);
  const [hover, setHover] = useState<number | null>(null);
  const tip = hover !== null && bars[hover].total > 0 ? runTooltip(bars[hover], hover) : null;
  return (
    <div className="cv-runbars" style={{ height }} onPointerLeave={() => setHover(null)}>
      {bars.map((bar, i) => (
        <div
          key={i}
          className="cv-runbars-col"
          style={{ opacity: tip && hover !== i ? 0.5 : 1 }}
          onPointerEnter={() => setHover(bar.total > 0 ? i : null)}
        >
          {bar.total > 0 ? (
            bar.segments.map((s) => (
              <i key={s.status} style={{ height: s.height, background: RUN_COLORS[s.status] }} />
            ))
          ) : (
            <i className="cv-runbars-base" />
          )}
        </div>
      ))}
      {tip && hover !== null ? (
        <div className="cv-runbars-tip" role="tooltip" style={{ left: `${((hover + 0.5) / 24) * 100}%` }}>
          <div className="cv-tc-tip-head">{tip.head}</div>
          {tip.rows.map((r) => (
            <div key={r.status} className="cv-tc-tip-row">
              <i className="cv-swatch" style={{ background: RUN_COLORS[r.status] }} />
              <span className="cv-tc-tip-label">{r.word}</span>
              <b>{r.count}</b>
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}
