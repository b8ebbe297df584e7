import { useState, type CSSProperties } from "react";
import { Link } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { Bot } from "lucide-react";
import { overviewQuery } from "../foundation/api/queries";
import { QueryNotice } from "../foundation/display/queryNotice";
import { Skeleton } from "../foundation/display/skeleton";
import { Windowed } from "../foundation/display/windowed";
import { WidgetCard } from "../widgets/WidgetCard";
import { ActivityChart } from "./ActivityChart";
import { RecentActivity, RecentAlerts } from "./FeedPanels";
import { HealthSummary } from "./HealthSummary";
import { otherWidgets, pickMainChart, splitStyle, topColumns } from "./mainChart";
import { ProjectLane } from "./ProjectLane";
import { laneCount, orderLanes, type LaneOrder } from "./rules";
import { UsageTrendPanel } from "./UsageTrend";
import type { Overview, ProjectSummary } from "./types";
import "./overview.css";

export function LaneOrderSwitch({ value, onChange }: { value: LaneOrder; onChange: (v: LaneOrder) => void }) {
  return (
    <div className="cv-seg" role="group" aria-label="项目顺序">
      <button type="button" aria-pressed={value === "default"} onClick={() => onChange("default")}>
        默认顺序
      </button>
      <button type="button" aria-pressed={value === "abnormal"} onClick={() => onChange("abnormal")}>
        异常优先
      </button>
    </div>
  );
}

const lane = (s: ProjectSummary, i: number) => <ProjectLane key={s.project.id} summary={s} index={i} />;

function LaneList({ lanes }: { lanes: ProjectSummary[] }) {
  return <Windowed className="cv-lanes" items={lanes} estimatePx={150} render={lane} />;
}

function Lanes({ projects }: { projects: ProjectSummary[] }) {
  const [order, setOrder] = useState<LaneOrder>("default");
  const lanes = orderLanes(projects, order);
  return (
    <section className="cv-ov-lanes" aria-label="全部项目">
      <header className="cv-ov-section-head">
        <h2>
          全部项目 <span className="cv-ov-count cv-num">{laneCount(lanes.length)}</span>
        </h2>
        <span className="cv-ov-spacer" />
        <LaneOrderSwitch value={order} onChange={setOrder} />
      </header>
      {lanes.length ? (
        <LaneList lanes={lanes} />
      ) : (
        <Link to="/agent" className="cv-card cv-ov-noprojects">
          <Bot size={18} aria-hidden="true" />
          还没有项目，打开 Agent 开始接入
        </Link>
      )}
    </section>
  );
}

export function OverviewBody({ overview, nowSec }: { overview: Overview; nowSec: number }) {
  const projects = overview.projects ?? [];
  const main = pickMainChart(overview.board);
  const others = otherWidgets(overview.board, main.widget);
  const cols = topColumns(main.widget);
  const topStyle = splitStyle(cols) as CSSProperties | undefined;
  return (
    <div className="cv-ov">
      <div className="cv-ov-top" data-cols={cols ?? undefined} style={topStyle}>
        <section className="cv-card cv-ov-main">
          {main.body === "usage" && main.widget ? (
            <UsageTrendPanel widget={main.widget} projects={projects} />
          ) : (
            <ActivityChart widget={main.widget} activity={overview.activity} nowSec={nowSec} />
          )}
        </section>
        <HealthSummary kpi={overview.kpi} projects={projects} />
      </div>
      <Lanes projects={projects} />
      {others.length ? (
        <div className="cv-widget-grid cv-ov-widgets">
          {others.map((w, i) => (
            <WidgetCard key={w.id ?? i} widget={w} />
          ))}
        </div>
      ) : null}
      <div className="cv-ov-feeds">
        <RecentActivity items={overview.activity} projects={projects} />
        <RecentAlerts alerts={overview.alerts} projects={projects} />
      </div>
    </div>
  );
}

export default function OverviewView() {
  const query = useQuery(overviewQuery());
  if (query.data === undefined) {
    if (query.isError) return <QueryNotice query={query} />;
    return <Skeleton kind="overview" />;
  }
  return (
    <>
      <QueryNotice query={query} />
      <OverviewBody overview={query.data as Overview} nowSec={Math.floor(query.dataUpdatedAt / 1000) || Math.floor(Date.now() / 1000)} />
    </>
  );
}
