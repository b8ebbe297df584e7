import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { FolderKanban, Search } from "lucide-react";
import { overviewQuery } from "../foundation/api/queries";
import { EmptyState } from "../foundation/display/empty";
import { QueryNotice } from "../foundation/display/queryNotice";
import { Skeleton } from "../foundation/display/skeleton";
import { Windowed } from "../foundation/display/windowed";
import { NewProjectControls } from "./NewProject";
import { ProjectLane } from "./ProjectLane";
import { filterProjects } from "./rules";
import type { Overview } from "./types";
import "./overview.css";

const STATUS_CHOICES = [
  { value: "", label: "全部状态" },
  { value: "down", label: "异常" },
  { value: "warn", label: "注意" },
  { value: "unknown", label: "未知" },
  { value: "ok", label: "正常" },
];

export default function ProjectsView() {
  const query = useQuery(overviewQuery());
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState("");
  const [abnormal, setAbnormal] = useState(false);

  const data = query.data as Overview | undefined;
  if (data === undefined && query.isError) return <QueryNotice query={query} />;

  const all = data?.projects ?? [];
  const shown = filterProjects(all, { search, status, abnormal });

  return (
    <div className="cv-projects">
      <QueryNotice query={query} />
      <header className="cv-page-head cv-projects-head">
        <h1>
          项目 <span className="cv-badge cv-projects-total">{all.length}</span>
        </h1>
        <span className="cv-ov-spacer" />
        <NewProjectControls />
      </header>
      <div className="cv-projects-filters">
        <label className="cv-search">
          <Search size={16} aria-hidden="true" />
          <input
            className="cv-input"
            type="search"
            placeholder="搜索项目或标签"
            aria-label="搜索项目或标签"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </label>
        <select className="cv-select cv-projects-status" aria-label="项目状态" value={status} onChange={(e) => setStatus(e.target.value)}>
          {STATUS_CHOICES.map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </select>
        <button type="button" className="cv-btn cv-toggle-btn" aria-pressed={abnormal} onClick={() => setAbnormal((v) => !v)}>
          异常优先
        </button>
      </div>
      {data === undefined ? (
        <Skeleton kind="projects" />
      ) : shown.length ? (
        <Windowed
          className="cv-lanes"
          items={shown}
          estimatePx={150}
          render={(s, i) => <ProjectLane key={s.project.id} summary={s} index={i} />}
        />
      ) : all.length ? (
        <EmptyState icon={<FolderKanban size={22} />} title="没有匹配的项目" text="试试其他关键词或项目状态。" />
      ) : (
        <EmptyState icon={<FolderKanban size={22} />} title="还没有项目" text="新建项目，或让 Agent 帮你接入。" />
      )}
    </div>
  );
}
