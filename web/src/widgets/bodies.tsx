// The built-in rendering of every widget kind, and display code where a view replaces it.
import { lazy, Suspense, useState } from "react";
import { curveWord, formatNumber } from "../foundation/display/format";
import { StatusIcon, StatusPill } from "../foundation/display/status";
import { relativeTime } from "../foundation/display/time";
import { ChangeBadge, Gauge, HourlyRunBars, Sparkline, TimeChart, levelColor, thresholdLevel } from "../infrastructure/charts";
import type { ArchitectureMapProps } from "../infrastructure/map";
import { useBoard } from "./board";
import {
  alertLevel,
  chartHeight,
  chartKind,
  chartLines,
  featuredFigures,
  list,
  num,
  progressModel,
  rankingModel,
  samples,
  sourcesNote,
  statNote,
  tableModel,
  viewCode,
  viewOf,
  type WidgetRecord,
} from "./model";
import { DisplayCodeFrame } from "./runtime/DisplayCodeFrame";

// Markdown and the map are heavy and rare on the overview: they load with the first widget that needs them.
const MarkdownBody = lazy(() => import("../agent/MarkdownBody").then((m) => ({ default: m.MarkdownBody })));
const ArchitectureMap = lazy(() => import("../infrastructure/map/ArchitectureMap").then((m) => ({ default: m.ArchitectureMap })));
const bodyLoading = <div className="cv-widget-body-loading" aria-busy="true" />;

type Cfg = Record<string, any>;
type BodyProps = { config: Cfg; data: Cfg; compact: boolean };

const str = (v: unknown) => (typeof v === "string" ? v : "");

function Muted({ children }: { children: React.ReactNode }) {
  return <div className="cv-widget-muted">{children}</div>;
}

function StatBody({ config, data, compact }: BodyProps) {
  const value = num(data.value);
  const spark = samples(data.spark);
  const note = statNote(config, data);
  const sources = sourcesNote(data);
  return (
    <div className="cv-widget-stat">
      <div className="cv-widget-stat-row">
        <span className="cv-widget-value cv-num" style={{ color: levelColor(thresholdLevel(value, config)) }}>
          {formatNumber(value, num(config.decimals) ?? undefined)}
          {config.unit ? <small>{config.unit}</small> : null}
        </span>
        <ChangeBadge value={value} previous={num(data.previous)} invert={!!config.invert} />
      </div>
      {note ? <Muted>{note}</Muted> : null}
      {sources ? <Muted>{sources}</Muted> : null}
      {config.sparkline !== false && spark.length ? <Sparkline points={spark} height={compact ? 28 : 38} /> : null}
    </div>
  );
}

function ChartBody({ widget, compact }: { widget: WidgetRecord; compact: boolean }) {
  const config: Cfg = widget.config ?? {};
  const data: Cfg = widget.data ?? {};
  const featured = config.featured && !compact ? featuredFigures(widget) : null;
  return (
    <div className="cv-widget-chart">
      {data.usageCurve ? <div className="cv-widget-curve">{curveWord(data.usageCurve, num(data.usageBucketMinutes))}</div> : null}
      {featured ? (
        <div className="cv-widget-featured">
          <b className="cv-num">{featured.current}</b>
          {featured.peak ? <span className="cv-widget-muted">{featured.peak}</span> : null}
        </div>
      ) : null}
      <TimeChart
        series={chartLines(data, config)}
        kind={chartKind(config)}
        unit={str(config.unit)}
        decimals={num(config.decimals) ?? undefined}
        from={num(data.from) ?? undefined}
        to={num(data.to) ?? undefined}
        bucketMinutes={num(data.usageBucketMinutes) ?? undefined}
        height={chartHeight(widget, compact)}
      />
    </div>
  );
}

function RankingBody({ config, data, compact }: BodyProps) {
  const m = rankingModel(config, data, compact);
  const [all, setAll] = useState(false);
  const rows = all ? m.rows : m.rows.slice(0, m.shown);
  return (
    <div className="cv-widget-ranking">
      <div className="cv-widget-ranking-head">
        <span className="cv-widget-muted">{m.head}</span>
        <span className="cv-num">{m.total}</span>
      </div>
      {m.empty ? (
        <Muted>{m.empty}</Muted>
      ) : (
        <table className="cv-widget-table cv-widget-ranking-table">
          <thead>
            <tr>
              <th className="cv-widget-rank" aria-label="排名" />
              <th>{m.titles[0]}</th>
              <th className="cv-num-cell">{m.titles[1]}</th>
              <th className="cv-widget-share-head">{m.titles[2]}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.rank}>
                <td className="cv-widget-rank cv-num">{r.rank}</td>
                <td className="cv-widget-ranking-label">
                  <span>{r.label}</span>
                  {r.detail ? <small>{r.detail}</small> : null}
                </td>
                <td className="cv-num-cell cv-num">{r.value}</td>
                <td className="cv-widget-share">
                  <span className="cv-widget-share-bar" aria-hidden="true">
                    <i style={{ width: `${r.share}%` }} />
                  </span>
                  <span className="cv-num">{r.shareText}</span>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {!compact && m.rows.length > m.shown ? (
        <button type="button" className="cv-btn cv-btn-ghost cv-btn-sm cv-widget-more" onClick={() => setAll((v) => !v)}>
          {all ? "收起" : `查看全部 ${m.rows.length} 项`}
        </button>
      ) : null}
      {m.notes.map((n) => (
        <Muted key={n}>{n}</Muted>
      ))}
    </div>
  );
}

function StatusBody({ data }: { data: Cfg }) {
  const items = list(data.items);
  if (!items.length) return <Muted>还没有采集器</Muted>;
  return (
    <ul className="cv-widget-rows">
      {items.map((it, i) => (
        <li key={it?.id ?? i}>
          <StatusIcon status={it?.status} size={15} />
          <span className="cv-widget-row-main">
            <span className="cv-widget-row-title">{str(it?.label)}</span>
            <small>{str(it?.message) || "等待首次采集"}</small>
          </span>
          <span className="cv-widget-muted cv-widget-when">{relativeTime(it?.lastRun)}</span>
        </li>
      ))}
    </ul>
  );
}

const SEGMENT_COLORS = { success: "var(--ok)", failed: "var(--down)", running: "var(--s1)", queued: "var(--faint)" };

function ProgressBody({ config, data, compact }: BodyProps) {
  const m = progressModel(config, data);
  if (m.mode === "metric") {
    return (
      <div className="cv-widget-progress">
        <div className="cv-widget-stat-row">
          <span className="cv-widget-value cv-num">{m.value}</span>
          <span className="cv-widget-muted">/ {m.max}</span>
        </div>
        <span className="cv-widget-bar" aria-hidden="true">
          <i style={{ width: `${m.fraction * 100}%`, background: "var(--s1)" }} />
        </span>
      </div>
    );
  }
  return (
    <div className="cv-widget-progress">
      <div className="cv-widget-stat-row">
        <span className="cv-widget-value cv-num">{m.success}</span>
        <span className="cv-widget-muted">/ {m.total} 成功</span>
        {m.failed > 0 ? <StatusPill status="failed" text={`${m.failed} 失败`} /> : null}
      </div>
      <span className="cv-widget-bar cv-widget-bar-split" aria-hidden="true">
        {m.segments.map((s) =>
          s.fraction > 0 ? <i key={s.status} style={{ width: `${s.fraction * 100}%`, background: SEGMENT_COLORS[s.status] }} /> : null,
        )}
      </span>
      {!compact ? <HourlyRunBars hourly={list(data.hourly)} /> : null}
      <div className="cv-widget-progress-foot cv-widget-muted">
        <span>完成率 {m.rate.toFixed(0)}%</span>
        {m.running ? <span>{m.running} 运行中</span> : null}
        {m.queued ? <span>{m.queued} 排队</span> : null}
      </div>
    </div>
  );
}

function TasksBody({ data }: { data: Cfg }) {
  const tasks = list(data.tasks);
  if (!tasks.length) return <Muted>还没有任务上报</Muted>;
  return (
    <ul className="cv-widget-rows">
      {tasks.map((t, i) => {
        const running = t?.status === "running";
        const progress = num(t?.progress);
        const second = (running && progress !== null ? `${progress.toFixed(0)}% · ` : "") + str(t?.message);
        return (
          <li key={t?.id ?? i}>
            <StatusIcon status={running ? "unknown" : t?.status} size={15} />
            <span className="cv-widget-row-main">
              <span className="cv-widget-row-title">{str(t?.name) || str(t?.externalId)}</span>
              {second ? <small>{second}</small> : null}
            </span>
            <StatusPill status={t?.status} />
            <span className="cv-widget-muted cv-widget-when">{relativeTime(t?.updatedAt)}</span>
          </li>
        );
      })}
    </ul>
  );
}

function TableBody({ config, data }: { config: Cfg; data: Cfg }) {
  const m = tableModel(config, data);
  if (!m.rows.length) return <Muted>暂无数据</Muted>;
  return (
    <div className="cv-widget-table-wrap">
      <table className="cv-widget-table">
        <thead>
          <tr>
            {m.columns.map((c) => (
              <th key={c.key} className={c.numeric ? "cv-num-cell" : undefined}>
                {c.label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {m.rows.map((row, i) => (
            <tr key={i}>
              {row.map((cell, j) => (
                <td key={j} className={cell.numeric ? "cv-num-cell cv-num" : undefined}>
                  {cell.text}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function AlertsBody({ data }: { data: Cfg }) {
  const alerts = list(data.alerts);
  if (!alerts.length) return <Muted>没有告警</Muted>;
  return (
    <ul className="cv-widget-rows">
      {alerts.map((a, i) => (
        <li key={a?.id ?? i}>
          <StatusIcon status={alertLevel(a ?? {})} size={15} />
          <span className="cv-widget-row-main">
            <span className="cv-widget-row-title">{str(a?.title)}</span>
            {a?.message ? <small>{str(a.message)}</small> : null}
          </span>
          <span className="cv-widget-muted cv-widget-when">{relativeTime(a?.updatedAt)}</span>
        </li>
      ))}
    </ul>
  );
}

function ResourcesBody({ widget }: { widget: WidgetRecord }) {
  const board = useBoard();
  const detail = board?.detail;
  return (
    <Suspense fallback={bodyLoading}>
    <ArchitectureMap
      mode="project"
      resources={detail?.summary?.resources}
      topology={widget.config?.topology ?? null}
      collectors={detail?.collectors}
      servers={detail?.servers as ArchitectureMapProps["servers"]}
      projectId={widget.projectId || detail?.summary?.project?.id}
      projectName={detail?.summary?.project?.name}
    />
    </Suspense>
  );
}

/** A widget's body: its view's display code when set, else the rendering of its kind. */
export function WidgetBody({ widget, compact = false }: { widget: WidgetRecord; compact?: boolean }) {
  const config: Cfg = widget.config ?? {};
  const data: Cfg = widget.data ?? {};
  const code = viewCode(widget);
  const height = num(viewOf(widget).height);
  if (code) return <DisplayCodeFrame code={code} data={data} title={widget.title ?? ""} unit={str(config.unit)} height={height} />;
  const props = { config, data, compact };
  switch (widget.type) {
    case "stat":
      return <StatBody {...props} />;
    case "gauge":
      return (
        <Gauge
          value={num(data.value)}
          max={num(config.max) ?? 100}
          unit={typeof config.unit === "string" ? config.unit : "%"}
          warn={num(config.warn) ?? 80}
          crit={num(config.crit) ?? 90}
          label={str(config.label) || undefined}
        />
      );
    case "chart":
      return <ChartBody widget={widget} compact={compact} />;
    case "ranking":
      return <RankingBody {...props} />;
    case "status":
      return <StatusBody data={data} />;
    case "progress":
      return <ProgressBody {...props} />;
    case "tasks":
      return <TasksBody data={data} />;
    case "table":
      return <TableBody config={config} data={data} />;
    case "alerts":
      return <AlertsBody data={data} />;
    case "markdown":
      return (
        <Suspense fallback={bodyLoading}>
          <MarkdownBody text={str(config.text)} className="cv-widget-md" />
        </Suspense>
      );
    case "resources":
      return <ResourcesBody widget={widget} />;
    case "custom":
      return (
        <DisplayCodeFrame
          code={str(config.code)}
          data={data}
          title={widget.title ?? ""}
          unit={str(config.unit)}
          height={height ?? num(config.height)}
        />
      );
    default:
      return <Muted>未知组件类型 {widget.type}</Muted>;
  }
}
