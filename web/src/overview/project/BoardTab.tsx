import type { CSSProperties } from "react";
import { ArrowRight, Network } from "lucide-react";
import { StatusPill } from "../../foundation/display/status";
import { relativeTime } from "../../foundation/display/time";
import { ProjectBoard, WidgetBody } from "../../widgets";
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
          {topo?.config?.view?.code ? <WidgetBody widget={topo} /> : <ProjectMap detail={detail} />}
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
  return (
    <div className="cv-pj-board">
      <SummaryRow detail={detail} onTab={onTab} />
      <ProjectBoard detail={detail} onAgent={() => onTab("agent")} />
    </div>
  );
}
