import { useQuery } from "@tanstack/react-query";
import { useLocation, useNavigate, useParams } from "react-router";
import { Bot, CalendarClock, Cable, Siren } from "lucide-react";
import type { ReactNode } from "react";
import { projectQuery } from "../../foundation/api/queries";
import { EmptyState } from "../../foundation/display/empty";
import { QueryNotice, StaleShown } from "../../foundation/display/queryNotice";
import { normaliseRange, RANGES } from "../../foundation/display/ranges";
import { Skeleton } from "../../foundation/display/skeleton";
import { Tabs } from "../../foundation/display/tabs";
import type { ProjectDetail } from "../types";
import { BoardTab } from "./BoardTab";
import { ProjectCollectorsTab, ProjectResourcesTab } from "../../infrastructure";
import { ProjectHeader } from "./Header";
import { MemoryTab } from "./MemoryTab";
import { ProjectAlertsTab } from "../../alerts";
import { ProjectTasksTab } from "../tasks";
import { ProjectDeliveryTab } from "../../delivery";
import { ProjectAgentTab } from "../../agent";
import { PROJECT_TABS, projectPath, searchWithRange, tabCounts, tabOfSegment, type TabKey } from "./tabs";
import "../overview.css";

// Tabs whose content comes with later features show their name until then.
const LATER: Partial<Record<TabKey, ReactNode>> = {
  resources: <Cable size={22} />,
  alerts: <Siren size={22} />,
  agent: <Bot size={22} />,
};

function RangeSelect({ range, loading, onChange }: { range: string; loading: boolean; onChange: (r: string) => void }) {
  return (
    <label className="cv-pj-range" title="切换项目监控的时间范围">
      <CalendarClock size={15} aria-hidden="true" className={loading ? "cv-spin" : undefined} />
      <select className="cv-select" aria-label="监控时间范围" value={range} onChange={(e) => onChange(e.target.value)}>
        {RANGES.map((r) => (
          <option key={r.value} value={r.value}>
            近 {r.label}
          </option>
        ))}
      </select>
    </label>
  );
}

export default function ProjectView() {
  const params = useParams();
  const id = params.id ?? "";
  const tab = tabOfSegment(params.tab);
  const location = useLocation();
  const navigate = useNavigate();
  const range = normaliseRange(new URLSearchParams(location.search).get("range"));
  const query = useQuery(projectQuery(id, range));
  const detail = query.data as ProjectDetail | undefined;

  if (query.isError && detail === undefined) return <QueryNotice query={query} />;
  const project = detail?.summary?.project;
  if (!detail || !project) return <Skeleton kind="project" />;

  const goTab = (t: TabKey, state?: unknown) => navigate(projectPath(id, t, location.search), { replace: true, state });
  const setRange = (r: string) =>
    navigate({ pathname: location.pathname, search: searchWithRange(location.search, r) }, { replace: true, state: location.state });
  const counts = tabCounts(detail);
  const toAgent = () => goTab("agent");

  let content: ReactNode = null;
  if (tab === "board") content = <BoardTab detail={detail} onTab={goTab} />;
  else if (tab === "resources") content = <ProjectResourcesTab project={detail} />;
  else if (tab === "collectors") content = <ProjectCollectorsTab project={detail} />;
  else if (tab === "memory") content = <MemoryTab detail={detail} onAgent={toAgent} />;
  else if (tab === "alerts") content = <ProjectAlertsTab projectId={id} />;
  else if (tab === "tasks") content = <ProjectTasksTab projectId={id} detail={detail} />;
  else if (tab === "delivery") content = <ProjectDeliveryTab projectId={id} detail={detail} />;
  else if (tab === "agent") content = <ProjectAgentTab project={project} />;
  else if (tab) {
    const label = PROJECT_TABS.find((t) => t.key === tab)?.label;
    content = (
      <div className="cv-card">
        <EmptyState icon={LATER[tab]} title={label} />
      </div>
    );
  }

  return (
    <div className="cv-pj" data-project={project.id}>
      <QueryNotice query={query} />
      <ProjectHeader project={project} status={detail.summary?.status} range={range} onAgent={toAgent} />
      <div className="cv-pj-tabrow">
        <Tabs
          label="项目分区"
          className="cv-pj-tabs"
          tabs={PROJECT_TABS.map((t) => ({ value: t.key, label: t.label, count: counts[t.key] }))}
          value={(tab ?? "") as TabKey}
          onChange={(t) => goTab(t)}
        />
        {tab === "board" ? <RangeSelect range={range} loading={query.isPlaceholderData} onChange={setRange} /> : null}
      </div>
      {content ? (
        <StaleShown.Provider value={query.isError}>
          <div className="cv-pj-content">{content}</div>
        </StaleShown.Provider>
      ) : null}
    </div>
  );
}
