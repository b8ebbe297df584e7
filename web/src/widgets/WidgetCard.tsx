// The one entry point through which every board renders a widget record.

import type { CSSProperties, ReactNode } from "react";
import { Pin } from "lucide-react";
import { formatNumber } from "../foundation/display/format";
import { StatusIcon } from "../foundation/display/status";
import { relativeTime } from "../foundation/display/time";
import {
  ChangeBadge,
  Gauge,
  Sparkline,
  TimeChart,
  levelColor,
  thresholdLevel,
  type ChartSeries,
  type Sample,
} from "../infrastructure/charts";
import "./widgets.css";

export type WidgetView = {
  columns?: number;
  mobileColumns?: number;
  height?: number;
  code?: string;
  miniCode?: string;
  inputs?: { project?: string; metric?: string; label?: string }[];
};

export type WidgetRecord = {
  id?: string;
  projectId?: string;
  type: string;
  title?: string;
  size?: string;
  pinned?: boolean;
  order?: number;
  config?: Record<string, any> & { view?: WidgetView };
  data?: Record<string, any>;
  updatedAt?: string;
};

export type WidgetCardProps = {
  widget: WidgetRecord;
  /** Compact places (overview rows, small slots) draw smaller charts. */
  compact?: boolean;
};

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const list = (v: unknown): any[] => (Array.isArray(v) ? v : []);
const samples = (v: unknown): Sample[] =>
  list(v).filter((p) => p && num(p.t) !== null && num(p.v) !== null) as Sample[];

function StatBody({ config, data, compact }: { config: Record<string, any>; data: Record<string, any>; compact?: boolean }) {
  const value = num(data.value);
  const level = thresholdLevel(value, config);
  const spark = samples(data.spark);
  return (
    <div className="cv-widget-stat">
      <div className="cv-widget-stat-row">
        <span className="cv-widget-value cv-num" style={{ color: levelColor(level) }}>
          {formatNumber(value, num(config.decimals) ?? undefined)}
          {config.unit ? <small>{config.unit}</small> : null}
        </span>
        <ChangeBadge value={value} previous={num(data.previous)} invert={!!config.invert} />
      </div>
      {config.hint ? <div className="cv-widget-muted">{config.hint}</div> : null}
      {config.sparkline !== false && spark.length ? <Sparkline points={spark} height={compact ? 28 : 38} /> : null}
    </div>
  );
}

function ChartBody({ config, data, compact }: { config: Record<string, any>; data: Record<string, any>; compact?: boolean }) {
  const series: ChartSeries[] = list(data.series).map((s, i) => ({
    label: String(s?.label ?? s?.metric ?? `#${i + 1}`),
    points: samples(s?.points),
    color: typeof s?.color === "string" && s.color ? s.color : undefined,
  }));
  const height = compact ? 120 : (num(config.view?.height) ?? num(config.height) ?? 190);
  return (
    <TimeChart
      series={series}
      kind={config.kind === "line" || config.kind === "bar" ? config.kind : "area"}
      unit={config.unit ?? ""}
      decimals={num(config.decimals) ?? undefined}
      from={num(data.from) ?? undefined}
      to={num(data.to) ?? undefined}
      bucketMinutes={num(data.usageBucketMinutes) ?? undefined}
      height={height}
    />
  );
}

function Rows({ rows }: { rows: ReactNode[] }) {
  return <ul className="cv-widget-rows">{rows}</ul>;
}

function Body({ widget, compact }: WidgetCardProps) {
  const config = (widget.config ?? {}) as Record<string, any>;
  const data = (widget.data ?? {}) as Record<string, any>;
  switch (widget.type) {
    case "stat":
      return <StatBody config={config} data={data} compact={compact} />;
    case "gauge":
      return (
        <Gauge
          value={num(data.value)}
          max={num(config.max) ?? 100}
          unit={config.unit ?? "%"}
          warn={num(config.warn) ?? 80}
          crit={num(config.crit) ?? 90}
          label={config.label || undefined}
        />
      );
    case "chart":
      return <ChartBody config={config} data={data} compact={compact} />;
    case "progress": {
      const c = (data.counts ?? {}) as Record<string, unknown>;
      const total = Math.max(num(c.total) ?? 0, num(data.expected) ?? 0);
      return (
        <div className="cv-widget-stat-row">
          <span className="cv-widget-value cv-num">{num(c.success) ?? 0}</span>
          <span className="cv-widget-muted">/ {total} 成功</span>
        </div>
      );
    }
    case "status": {
      const items = list(data.items);
      if (!items.length) return <div className="cv-widget-muted">还没有采集器</div>;
      return (
        <Rows
          rows={items.map((it, i) => (
            <li key={it?.id ?? i}>
              <StatusIcon status={it?.status} size={15} />
              <span className="cv-widget-row-main">{it?.label}</span>
              <span className="cv-widget-muted">{relativeTime(it?.lastRun)}</span>
            </li>
          ))}
        />
      );
    }
    case "ranking": {
      const rows = list(data.rows).slice(0, compact ? 3 : 8);
      if (!rows.length) return <div className="cv-widget-muted">暂无有效数据，请检查指标和采样时间</div>;
      return (
        <Rows
          rows={rows.map((r, i) => (
            <li key={i}>
              <span className="cv-widget-rank cv-num">{i + 1}</span>
              <span className="cv-widget-row-main">{String(r?.label ?? "")}</span>
              <span className="cv-num">
                {formatNumber(num(r?.value))}
                {config.unit ? " " + config.unit : ""}
              </span>
            </li>
          ))}
        />
      );
    }
    case "tasks": {
      const tasks = list(data.tasks);
      if (!tasks.length) return <div className="cv-widget-muted">还没有任务上报</div>;
      return (
        <Rows
          rows={tasks.map((t, i) => (
            <li key={t?.id ?? i}>
              <StatusIcon status={t?.status === "running" ? "unknown" : t?.status} size={15} />
              <span className="cv-widget-row-main">{t?.name || t?.externalId}</span>
              <span className="cv-widget-muted">{relativeTime(t?.updatedAt)}</span>
            </li>
          ))}
        />
      );
    }
    case "alerts": {
      const alerts = list(data.alerts);
      if (!alerts.length) return <div className="cv-widget-muted">没有告警</div>;
      return (
        <Rows
          rows={alerts.map((a, i) => (
            <li key={a?.id ?? i}>
              <StatusIcon status={a?.status === "resolved" ? "ok" : a?.severity === "critical" ? "down" : "warn"} size={15} />
              <span className="cv-widget-row-main">{a?.title}</span>
              <span className="cv-widget-muted">{relativeTime(a?.updatedAt)}</span>
            </li>
          ))}
        />
      );
    }
    case "markdown":
      return <div className="cv-widget-text">{String(config.text ?? "")}</div>;
    case "table": {
      const rows = list(data.rows);
      return rows.length ? <div className="cv-widget-muted">{rows.length} 行</div> : <div className="cv-widget-muted">暂无数据</div>;
    }
    case "resources":
    case "custom":
      return <div className="cv-widget-placeholder" aria-hidden="true" />;
    default:
      return <div className="cv-widget-muted">未知组件类型 {widget.type}</div>;
  }
}

const SPANS: Record<string, number> = { sm: 3, md: 4, lg: 6, xl: 12 };

export function WidgetCard({ widget, compact }: WidgetCardProps) {
  const view = widget.config?.view ?? {};
  const columns = num(view.columns);
  const mobile = num(view.mobileColumns);
  const height = num(view.height);
  const style = {
    "--cv-span": columns !== null ? Math.max(1, Math.min(12, Math.round(columns))) : (SPANS[widget.size ?? ""] ?? 4),
    "--cv-mobile-span": mobile === 1 ? 1 : 2,
  } as CSSProperties;
  return (
    <section
      className="cv-widget cv-card"
      data-type={widget.type}
      data-size={widget.size ?? "md"}
      data-fixed-columns={columns !== null || undefined}
      style={style}
    >
      <header className="cv-widget-head">
        {widget.pinned ? <Pin size={13} className="cv-widget-pin" role="img" aria-label="已置顶到首页" /> : null}
        <h3 className="cv-widget-title">{widget.title}</h3>
      </header>
      <div className="cv-widget-body" style={height !== null ? { height, overflow: "auto" } : undefined}>
        <Body widget={widget} compact={compact} />
      </div>
    </section>
  );
}
