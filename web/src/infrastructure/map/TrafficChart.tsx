import { useMemo, useState } from "react";
import { useQueries } from "@tanstack/react-query";
import { rangeHours } from "../../foundation/display/ranges";
import { seriesColor, TimeChart, trafficQuery, type ChartSeries } from "../charts";
import { topologyFromBoard, validTopology } from "./graph";
import {
  curveModeText,
  readTraffic,
  seriesFigure,
  trafficDecimals,
  trafficKinds,
  trafficPeriod,
  trafficSpecs,
  trafficTitle,
  trafficUnit,
  type TrafficKind,
} from "./traffic";
import "./map.css";

export type ArchitectureTrafficChartProps = {
  projectId: string;
  /** The page's range. */
  range: string;
  topology?: unknown;
  board?: readonly { type?: string; config?: Record<string, unknown> | null }[];
};

/** The traffic (or request) curves of the topology's groups; nothing when no group names a metric. */
export function ArchitectureTrafficChart({ projectId, range, topology, board }: ArchitectureTrafficChartProps) {
  const topo = useMemo(() => (topology !== undefined ? validTopology(topology) : topologyFromBoard(board)), [topology, board]);
  const kinds = trafficKinds(topo);
  const [chosen, setChosen] = useState<TrafficKind>("traffic");
  const kind: TrafficKind = kinds.includes(chosen) ? chosen : kinds[0] ?? "traffic";
  const specs = topo && kinds.length ? trafficSpecs(topo, kind) : [];
  const daily = topo?.daily_totals === true;
  const queries = useQueries({ queries: specs.map((s) => trafficQuery(projectId, s.metric, daily, range)) });
  if (!topo || kinds.length === 0) return null;

  const now = Date.now() / 1000;
  const readings = queries.map((q) => (q.data !== undefined ? readTraffic(q.data, daily, now) : undefined));
  const unit = trafficUnit(topo, kind);
  const several = specs.length > 1;
  const first = readings[0];
  const bucketed = readings.find((r) => r?.bucketMinutes);
  const allLoading = queries.length > 0 && queries.every((q) => q.isPending);
  const series: ChartSeries[] = specs.map((s, i) => ({ label: s.name, points: readings[i]?.points ?? [], color: seriesColor(i) }));
  const allEmpty = series.every((s) => s.points.length === 0);

  let chart;
  if (allLoading) {
    chart = (
      <div role="status" aria-busy="true" aria-label="正在加载图表">
        <span className="cv-skel" style={{ display: "block", height: 196, borderRadius: 10 }} />
      </div>
    );
  } else if (bucketed && allEmpty) {
    chart = <div className="cv-map-traffic-wait cv-muted">等待下一次采样计算增量</div>;
  } else {
    chart = (
      <TimeChart
        series={series}
        kind="area"
        unit={unit}
        decimals={trafficDecimals(kind)}
        height={158}
        from={first?.from ?? now - rangeHours(range) * 3600}
        to={first?.to ?? now}
        bucketMinutes={bucketed?.bucketMinutes}
      />
    );
  }

  return (
    <section className="cv-card cv-map-traffic">
      <header className="cv-map-traffic-head">
        <h2 className="cv-map-traffic-title">{trafficTitle(specs, kind)}</h2>
        {kinds.length > 1 ? (
          <div className="cv-map-traffic-switch" role="group" aria-label="流量或请求数">
            <button type="button" className="cv-map-seg" aria-pressed={kind === "traffic"} onClick={() => setChosen("traffic")}>
              流量
            </button>
            <button type="button" className="cv-map-seg" aria-pressed={kind === "requests"} onClick={() => setChosen("requests")}>
              请求数
            </button>
          </div>
        ) : null}
      </header>
      <div className="cv-map-traffic-figures">
        <span className="cv-muted">{trafficPeriod(daily, range)}</span>
        {specs.map((s, i) => (
          <span key={s.name + i} className="cv-map-traffic-figure cv-num">
            {seriesFigure({ name: s.name, loading: queries[i].isPending, error: queries[i].isError, reading: readings[i] }, several, kind, unit)}
          </span>
        ))}
        {daily ? <span className="cv-muted">{curveModeText(first ?? bucketed, range)}</span> : null}
      </div>
      {chart}
    </section>
  );
}
