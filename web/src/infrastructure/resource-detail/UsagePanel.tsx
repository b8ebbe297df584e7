import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { ExternalLink, RefreshCw } from "lucide-react";
import { errorMessage } from "../../foundation/display/errorLine";
import { Skeleton } from "../../foundation/display/skeleton";
import { seriesColor, TimeChart, USAGE_ORDER } from "../charts";
import type { MapNode } from "../map/types";
import { resourceUsageQuery } from "./api";
import { TrendSettings } from "./TrendSettings";
import {
  chosenMetric,
  consoleAddress,
  fetchedText,
  metricValueText,
  scaledSeries,
  usageMetrics,
  usageRangeLabel,
  usageSubline,
  usageTimeLabel,
  usageTitle,
  usageTooltipTime,
  type UsageResponse,
} from "./usage";

// The range codes a resource offered last, so its buttons stand before the next answer arrives.
const knownRanges = new Map<string, string[]>();

function RangeButtons({ codes, pressed, onPick }: { codes: string[]; pressed: string; onPick: (c: string) => void }) {
  if (codes.length <= 1) return null;
  return (
    <div className="cv-rd-ranges" role="group" aria-label="用量时间范围">
      {codes.map((c) => (
        <button key={c} type="button" className="cv-rd-seg" aria-pressed={c === pressed} onClick={() => onPick(c)}>
          {usageRangeLabel(c)}
        </button>
      ))}
    </div>
  );
}

/** Vendor usage of one resource, read live through the Panel server. */
export function UsagePanel({ projectId, resource, compact }: { projectId: string; resource: MapNode; compact?: boolean }) {
  const [range, setRange] = useState("");
  const [picked, setPicked] = useState<string | null>(null);
  const [configuring, setConfiguring] = useState(false);
  const q = useQuery(resourceUsageQuery(projectId, resource.id, range, resource.detail));
  const memoKey = projectId + "\u0000" + resource.id;
  const data: UsageResponse | undefined = q.data && typeof q.data === "object" ? q.data : undefined;

  useEffect(() => {
    if (data && Array.isArray(data.ranges)) knownRanges.set(memoKey, data.ranges.filter((c) => typeof c === "string"));
  }, [data, memoKey]);

  const settings = (
    <div className="cv-rd-settings">
      <button type="button" className="cv-btn cv-btn-sm cv-btn-ghost" onClick={() => setConfiguring((v) => !v)}>
        {configuring ? "取消配置" : "配置详情"}
      </button>
      {configuring ? (
        <TrendSettings
          projectId={projectId}
          resource={resource}
          onSaved={() => {
            setRange("");
            setPicked(null);
            setConfiguring(false);
          }}
        />
      ) : null}
    </div>
  );

  let body;
  if (!data) {
    if (q.isError) {
      body = (
        <div className="cv-rd-error">
          <div className="cv-error-line" role="alert">
            {errorMessage(q.error)}
          </div>
          <button type="button" className="cv-btn cv-btn-sm" onClick={() => void q.refetch()}>
            重试
          </button>
        </div>
      );
    } else {
      body = (
        <>
          <RangeButtons codes={knownRanges.get(memoKey) ?? []} pressed={range} onPick={setRange} />
          <Skeleton kind="resource" />
        </>
      );
    }
  } else if (usageMetrics(data).length === 0) {
    body = null;
  } else {
    body = <UsageBody data={data} resource={resource} range={range} setRange={setRange} picked={picked} setPicked={setPicked} fetching={q.isFetching} refetch={() => void q.refetch()} error={q.isError ? q.error : null} />;
  }

  return (
    <section className={`cv-rd-usage${compact ? " cv-rd-usage-compact" : ""}`}>
      {body}
      {settings}
    </section>
  );
}

function UsageBody({
  data,
  resource,
  range,
  setRange,
  picked,
  setPicked,
  fetching,
  refetch,
  error,
}: {
  data: UsageResponse;
  resource: MapNode;
  range: string;
  setRange: (c: string) => void;
  picked: string | null;
  setPicked: (m: string) => void;
  fetching: boolean;
  refetch: () => void;
  error: unknown;
}) {
  const metrics = usageMetrics(data);
  const chosen = chosenMetric(data, picked)!;
  const index = metrics.indexOf(chosen);
  const { points, scale } = scaledSeries(data, chosen);
  const codes = Array.isArray(data.ranges) ? data.ranges : [];
  const consoleUrl = consoleAddress(data.console);
  return (
    <>
      <div className="cv-rd-usage-head">
        <div>
          <h3 className="cv-rd-usage-title">{usageTitle(data, range)}</h3>
          <div className="cv-rd-usage-sub cv-muted">{usageSubline(resource.provider, data)}</div>
        </div>
        <button type="button" className="cv-btn cv-btn-sm cv-btn-ghost" aria-label="刷新用量" disabled={fetching} onClick={refetch}>
          <RefreshCw size={13} aria-hidden="true" className={fetching ? "cv-spin" : undefined} />
          {fetching ? "查询中" : fetchedText(data.fetchedAt)}
        </button>
      </div>
      {error ? (
        <div className="cv-rd-error">
          <div className="cv-error-line" role="alert">
            {errorMessage(error)}
          </div>
          <button type="button" className="cv-btn cv-btn-sm" onClick={refetch}>
            重试
          </button>
        </div>
      ) : null}
      <RangeButtons codes={codes} pressed={data.range || range} onPick={setRange} />
      <div className="cv-rd-metrics" role="group" aria-label="选择用量曲线">
        {metrics.map((m, i) => (
          <button key={m.metric} type="button" className="cv-rd-metric" aria-pressed={m === chosen} onClick={() => setPicked(m.metric)}>
            <span className="cv-swatch" style={{ background: seriesColor(i, USAGE_ORDER) }} />
            <span className="cv-rd-metric-label">{m.label || m.metric}</span>
            <b className="cv-num">{metricValueText(data, m)}</b>
          </button>
        ))}
      </div>
      {points.length === 0 ? (
        <div className="cv-rd-nodata cv-muted">该时段暂无完整数据</div>
      ) : (
        <TimeChart
          series={[{ label: chosen.label || chosen.metric, points, color: seriesColor(index, USAGE_ORDER) }]}
          height={194}
          from={data.start}
          to={data.end}
          unit={scale.unit}
          decimals={scale.decimals}
          showAxisUnit
          timeLabel={usageTimeLabel(data)}
          tooltipTime={usageTooltipTime(data.step)}
          showLegend={false}
        />
      )}
      {typeof data.step === "number" && data.step > 0 ? <div className="cv-rd-note cv-muted">按域名直接查询 · 近期数据可能有延迟</div> : null}
      {consoleUrl ? (
        <a className="cv-btn cv-btn-sm" href={consoleUrl} target="_blank" rel="noopener noreferrer">
          管理控制台 <ExternalLink size={13} aria-hidden="true" />
        </a>
      ) : null}
    </>
  );
}
