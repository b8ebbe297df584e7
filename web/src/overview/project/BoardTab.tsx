import type { CSSProperties } from "react";
import { ArrowRight, Bot, LayoutDashboard, Network } from "lucide-react";
import { EmptyState } from "../../foundation/display/empty";
import { StatusPill } from "../../foundation/display/status";
import { relativeTime } from "../../foundation/display/time";
import { WidgetCard } from "../../widgets/WidgetCard";
import { ArchitectureMap, type ArchitectureMapProps } from "../../infrastructure/map";
import { splitStyle, topColumns } from "../mainChart";
import type { ProjectDetail, WidgetRecord } from "../types";
import type { TabKey } from "./tabs";

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function topologyWidget(board: readonly WidgetRecord[] | undefined): WidgetRecord | null {
  return (board ?? []).find((w) => w.type === "resources" && !!w.config?.topology) ?? null;
}

export type RunFact = { label: string; value: string; tab: TabKey; alarm?: boolean };

export function runFacts(detail: ProjectDetail): RunFact[] {
  const s = detail.summary;
  const collectors = detail.collectors ?? [];
  const okCollectors = collectors.filter((c) => (c.status ?? c.lastStatus) === "ok").length;
  const alerts = num(s?.openAlerts);
  return [
    { label: "关联资源", value: String((s?.resources ?? []).length), tab: "resources" },
    { label: "正常采集器", value: `${okCollectors} / ${collectors.length}`, tab: "collectors" },
    { label: "24h 任务成功", value: `${num(s?.tasks24h?.success)} / ${num(s?.tasks24h?.total)}`, tab: "tasks" },
    { label: "未处理告警", value: String(alerts), tab: "alerts", alarm: alerts > 0 },
  ];
}

/** The project's architecture map, from the board's topology widget. */
function ProjectMap({ detail }: { detail: ProjectDetail }) {
  return (
    <ArchitectureMap
      mode="project"
      resources={detail.summary?.resources}
      collectors={detail.collectors ?? detail.summary?.collectors}
      board={detail.board}
      servers={detail.servers as ArchitectureMapProps["servers"]}
      projectId={detail.summary?.project?.id}
      projectName={detail.summary?.project?.name}
    />
  );
}

function SummaryRow({ detail, onTab }: { detail: ProjectDetail; onTab: (t: TabKey) => void }) {
  const topo = topologyWidget(detail.board);
  const view = topo?.config?.view ?? {};
  const height = typeof view.height === "number" ? view.height : undefined;
  const cols = topColumns(topo);
  const last = detail.summary?.lastActivity;
  return (
    <div className="cv-pj-summary" data-cols={cols ?? undefined} style={splitStyle(cols) as CSSProperties | undefined}>
      <section className="cv-card cv-pj-arch">
        <header className="cv-ov-panel-head">
          <h2>
            <Network size={16} aria-hidden="true" /> 项目架构
          </h2>
          <span className="cv-ov-spacer" />
          <button type="button" className="cv-btn cv-btn-sm" onClick={() => onTab("resources")}>
            链路与资源 <ArrowRight size={14} aria-hidden="true" />
          </button>
        </header>
        <div className="cv-pj-arch-body" style={height ? { height, overflow: "auto" } : undefined}>
          <ProjectMap detail={detail} />
        </div>
      </section>
      <section className="cv-card cv-pj-run">
        <header className="cv-ov-panel-head">
          <h2>运行概况</h2>
          <span className="cv-ov-spacer" />
          <StatusPill status={detail.summary?.status} />
        </header>
        <div className="cv-pj-run-facts">
          {runFacts(detail).map((f) => (
            <button key={f.label} type="button" className="cv-ov-fact" onClick={() => onTab(f.tab)}>
              <span>{f.label}</span>
              <b className="cv-num" style={f.alarm ? { color: "var(--down)" } : undefined}>
                {f.value}
              </b>
            </button>
          ))}
        </div>
        {last ? (
          <div className="cv-pj-run-last" title={last.text}>
            {relativeTime(last.at)} · {last.text}
          </div>
        ) : null}
      </section>
    </div>
  );
}

export function BoardTab({ detail, onTab }: { detail: ProjectDetail; onTab: (t: TabKey) => void }) {
  const topo = topologyWidget(detail.board);
  const widgets = (detail.board ?? []).filter((w) => w !== topo);
  return (
    <div className="cv-pj-board">
      <SummaryRow detail={detail} onTab={onTab} />
      {widgets.length ? (
        <div className="cv-widget-grid">
          {widgets.map((w, i) => (
            <WidgetCard key={w.id ?? i} widget={w} />
          ))}
        </div>
      ) : (
        <div className="cv-card">
          <EmptyState
            icon={<LayoutDashboard size={22} />}
            title="面板还是空的"
            text="面板由 Agent 根据你的需求生成：数值、趋势图、在线状态、任务进度，甚至自定义 React 组件。例如“给我看最近 24 小时访问人数和流量，后端容器内存，以及 skill 任务完成情况”。"
            action={
              <button type="button" className="cv-btn cv-btn-primary" onClick={() => onTab("agent")}>
                <Bot size={16} aria-hidden="true" /> 让 Agent 搭面板
              </button>
            }
          />
        </div>
      )}
    </div>
  );
}
