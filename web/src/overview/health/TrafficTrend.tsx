import { useMemo } from "react";
import { Activity } from "lucide-react";
import { useElementWidth } from "../../foundation/display/charts/useWidth";
import { Skeleton } from "../../foundation/display/skeleton";
import { TimeChart, type TimeChartProps } from "../../infrastructure/charts";
import { byteUnitValue } from "../usage/format";
import { shownColor, type TrafficProject } from "./traffic";

const megabytes = (v: number) => byteUnitValue(v, "MB");

/**
 * The chart's room is measured first, so the chart is drawn once at its width rather than at a
 * guess and then again as it measures itself; only this room redraws when the width is known.
 */
function MeasuredChart(props: TimeChartProps) {
  const [room, width] = useElementWidth();
  return <div ref={room}>{width > 0 ? <TimeChart {...props} width={width} /> : null}</div>;
}

export type TrafficTrendProps = {
  projects: readonly TrafficProject[];
  loading: boolean;
  failed: boolean;
  now: number;
  highlighted: readonly string[] | null;
  onHighlight: (ids: string[] | null) => void;
};

/** Its links are plain anchors, followed inside the page by the wall that holds it. */
export function TrafficTrend({ projects, loading, failed, now, highlighted, onHighlight }: TrafficTrendProps) {
  const to = Math.floor(now / 1000);
  const series = useMemo(
    () => projects.filter((p) => p.points.length).map((p) => ({ label: p.name, color: shownColor(p, projects, highlighted), points: p.points })),
    [projects, highlighted],
  );
  const any = series.length > 0;
  return (
    <section className="cv-card cv-hw-traffic" aria-label="项目流量趋势">
      <header className="cv-hw-traffic-head">
        <h2>
          <Activity size={15} aria-hidden="true" />
          项目流量趋势
        </h2>
        <span className="cv-muted">近 24 小时</span>
      </header>
      {loading && !any ? (
        <Skeleton kind="chart" />
      ) : any ? (
        <MeasuredChart
          series={series}
          kind="line"
          from={to - 86_400}
          to={to}
          bucketMinutes={60}
          openFrom={Math.floor(to / 3600) * 3600}
          formatValue={megabytes}
          height={192}
          showLegend={false}
        />
      ) : (
        <div className="cv-hw-traffic-none cv-muted">暂无流量采样</div>
      )}
      {projects.length ? (
        <ul className="cv-hw-traffic-list">
          {projects.map((p) => (
            <li key={p.id}>
              <a
                href={"/projects/" + encodeURIComponent(p.id)}
                title={p.name + " · 查看项目详情"}
                data-highlight={highlighted?.includes(p.id) || undefined}
                onPointerEnter={(e) => e.pointerType !== "touch" && onHighlight([p.id])}
                onPointerLeave={() => onHighlight(null)}
                onFocus={() => onHighlight([p.id])}
                onBlur={() => onHighlight(null)}
              >
                <i className="cv-hw-dot" style={{ background: p.color }} />
                <span className="cv-hw-traffic-name">{p.name}</span>
                <b className="cv-num">{byteUnitValue(p.total, "MB")}</b>
              </a>
            </li>
          ))}
        </ul>
      ) : null}
      {failed ? <div className="cv-hw-note cv-hw-note-warn">部分流量数据加载失败</div> : null}
    </section>
  );
}
