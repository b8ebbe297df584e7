import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Skeleton } from "../../foundation/display/skeleton";
import { StatusPill } from "../../foundation/display/status";
import { relativeTime } from "../../foundation/display/time";
import { seriesColor, TimeChart, type ChartSeries } from "../charts";
import { ContainerStats } from "./ContainerStats";
import { RangeSwitch, Segmented } from "./RangeSwitch";
import { ServerUsage } from "./ServerUsage";
import { collectorHistoryQuery, type MonitorRange } from "./queries";
import {
  containerQuickLine,
  curvesFor,
  currentReading,
  isServerHistory,
  LOG_PAGE,
  logTime,
  metaText,
  visibleLogs,
} from "./usage";

/** Curves and the collection log of one collector (a server monitor or a container). */
export function CollectorMonitor({ collectorId }: { collectorId: string }) {
  const [range, setRangeState] = useState<MonitorRange>("24h");
  const [curveName, setCurve] = useState("内存");
  const [shown, setShown] = useState(LOG_PAGE);
  const q = useQuery(collectorHistoryQuery(collectorId, range));
  const setRange = (r: MonitorRange) => {
    setRangeState(r);
    setShown(LOG_PAGE);
  };

  if (q.isPending) return <Skeleton kind="monitor" />;
  const h = q.data;
  if (q.isError || !h || typeof h !== "object") {
    return (
      <button type="button" className="cv-btn" onClick={() => void q.refetch()}>
        监控历史读取失败，重试
      </button>
    );
  }

  const server = isServerHistory(h);
  const curves = curvesFor(server);
  const curve = curves.find((c) => c.name === curveName) ?? curves[0];
  const values = h.lastValues ?? {};
  const series: ChartSeries[] = curve.series.map((s, i) => ({
    label: s.label,
    points: Array.isArray(h.series?.[s.key]) ? h.series![s.key]! : [],
    color: seriesColor(i),
  }));
  const logs = visibleLogs(h.logs, shown);
  const meta = metaText(h);
  const matched = !server && typeof h.lastData?.matchedContainer === "string" ? h.lastData.matchedContainer : "";

  return (
    <div className="cv-mon">
      <div className="cv-mon-meta">
        <StatusPill status={h.status} />
        {meta ? <span className="cv-muted">{meta}</span> : null}
        <span className="cv-muted">{relativeTime(h.lastRun)}采样</span>
        {matched ? (
          <span className="cv-muted">
            本次匹配 <span className="cv-mono">{matched}</span>
          </span>
        ) : null}
      </div>

      {server ? (
        <ServerUsage monitor={h} compact projectName={h.project} />
      ) : (
        <div className="cv-mon-container">
          <ContainerStats values={values} />
          <div className="cv-mon-quick">
            {containerQuickLine(values).map((t) => (
              <span key={t}>{t}</span>
            ))}
          </div>
        </div>
      )}

      <div className="cv-mon-controls">
        <Segmented options={curves.map((c) => ({ value: c.name, label: c.name }))} value={curve.name} onChange={setCurve} label="曲线" />
        <RangeSwitch value={range} onChange={setRange} label="时间范围" />
      </div>
      <div className="cv-mon-readings">
        {curve.series.map((s, i) => (
          <span key={s.key} className="cv-mon-reading">
            <span className="cv-swatch" style={{ background: seriesColor(i) }} />
            {currentReading(s.label, values[s.key], curve.unit)}
          </span>
        ))}
      </div>
      <TimeChart series={series} kind="line" unit={curve.unit} decimals={1} height={168} />

      <div className="cv-mon-log">
        <h3 className="cv-mon-log-head">
          采集日志 <small className="cv-muted">最近 {h.logs?.length ?? 0} 条</small>
        </h3>
        {logs.rows.length === 0 ? (
          <div className="cv-mon-empty">所选时间内暂无采集记录</div>
        ) : (
          <ul className="cv-mon-log-list">
            {logs.rows.map((l, i) => (
              <li key={(l.at ?? "") + i} className="cv-mon-log-row">
                <span className="cv-num cv-muted">{logTime(l.at)}</span>
                <StatusPill status={l.status} />
                <span className="cv-num cv-muted">{typeof l.durationMs === "number" ? l.durationMs : "—"} ms</span>
                <span className="cv-mon-log-msg">{l.message}</span>
              </li>
            ))}
          </ul>
        )}
        {logs.more ? (
          <button type="button" className="cv-btn cv-btn-sm" onClick={() => setShown((n) => n + LOG_PAGE)}>
            加载更早的记录
          </button>
        ) : null}
      </div>
    </div>
  );
}
