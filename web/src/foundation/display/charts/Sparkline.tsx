import { useId, useMemo } from "react";
import { sparklinePaths } from "./smallCharts";
import type { Sample } from "./types";
import { svgId } from "./useWidth";
import "./charts.css";

export type SparklineProps = { points: Sample[]; height?: number; color?: string; fill?: boolean; className?: string };

export function Sparkline({ points, height = 34, color = "var(--s1)", fill = true, className }: SparklineProps) {
  const uid = useId();
  const paths = useMemo(() => sparklinePaths(points ?? [], height), [points, height]);
  const cls = "cv-spark" + (className ? " " + className : "");
  if (!points || points.length < 2) {
    return (
      <div className={cls + " cv-spark-wait"} style={{ height }}>
        {points?.length === 1 ? (
          <>
            <i className="cv-spark-dot" style={{ background: color }} />
            首个采样点 · 等待下次采集
          </>
        ) : (
          "等待采样"
        )}
      </div>
    );
  }
  const gid = svgId(uid, "fill");
  return (
    <svg className={cls} width="100%" height={height} viewBox={`0 0 120 ${height}`} preserveAspectRatio="none" aria-hidden="true">
      {fill ? (
        <>
          <defs>
            <linearGradient id={gid} x1="0" y1="0" x2="0" y2="1">
              <stop offset="0" style={{ stopColor: color, stopOpacity: 0.28 }} />
              <stop offset="1" style={{ stopColor: color, stopOpacity: 0 }} />
            </linearGradient>
          </defs>
          <path d={paths.area} style={{ fill: `url(#${gid})` }} />
        </>
      ) : null}
      <path d={paths.line} className="cv-spark-line" style={{ stroke: color }} vectorEffect="non-scaling-stroke" />
    </svg>
  );
}
