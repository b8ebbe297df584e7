import { useState } from "react";
import { useNavigate } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { Bot, Network, Plus } from "lucide-react";
import { overviewQuery, serversQuery } from "../../foundation/api/queries";
import { EmptyState } from "../../foundation/display/empty";
import { ChoiceField, SearchField, useAddressFilters } from "../../foundation/display/filters";
import { QueryNotice } from "../../foundation/display/queryNotice";
import { Skeleton } from "../../foundation/display/skeleton";
import { namesSettled, Windowed } from "../../foundation/display/windowed";
import "../infrastructure.css";
import type { ServerRecord } from "../types";
import { AddServerDialog } from "./AddServerDialog";
import { filterServers, overviewProjects, SERVER_STATUS_CHOICES } from "./rules";
import { ServerTile } from "./ServerTile";

/** /servers: one tile per machine the Panel server reaches. */
export default function ServersView() {
  const servers = useQuery(serversQuery());
  // The project names come second: on a big installation their answer is the larger one.
  const overview = useQuery({ ...overviewQuery(), enabled: servers.data !== undefined || servers.isError });
  const [adding, setAdding] = useState(false);
  const navigate = useNavigate();
  const list: ServerRecord[] = Array.isArray(servers.data) ? servers.data : [];
  const projects = overviewProjects(overview.data);
  const [filters, setFilter] = useAddressFilters(["q", "status"] as const);
  const shown = filterServers(list, filters.q, filters.status);

  return (
    <section className="cv-srv">
      {servers.data !== undefined ? <QueryNotice query={servers} /> : null}
      <div className="cv-inf-head">
        <div>
          <div className="cv-inf-eyebrow">
            <Network size={14} aria-hidden="true" /> 基础设施
          </div>
          <h1>服务器</h1>
        </div>
        <div className="cv-inf-head-actions">
          <button type="button" className="cv-btn cv-btn-primary" onClick={() => setAdding(true)}>
            <Plus size={16} aria-hidden="true" /> 添加服务器
          </button>
          <button
            type="button"
            className="cv-btn"
            onClick={() => navigate("/agent")}
          >
            <Bot size={16} aria-hidden="true" /> 让 Agent 接入
          </button>
        </div>
      </div>

      {list.length > 0 ? (
        <div className="cv-filter-bar cv-srv-filters">
          <SearchField label="搜索服务器" value={filters.q} onChange={(v) => setFilter("q", v)} />
          <ChoiceField label="服务器状态" value={filters.status} choices={SERVER_STATUS_CHOICES} onChange={(v) => setFilter("status", v)} />
        </div>
      ) : null}

      {servers.isPending || !namesSettled(list.length, overview) ? (
        <Skeleton kind="servers" />
      ) : servers.data === undefined ? (
        <QueryNotice query={servers} />
      ) : list.length === 0 ? (
        <div className="cv-card">
          <EmptyState title="还没有服务器" text="添加服务器后，Agent 可以 SSH 上去查看容器、日志，配置健康采集。" />
        </div>
      ) : shown.length === 0 ? (
        <div className="cv-card">
          <EmptyState title="没有匹配的服务器" text="换个名称、地址或标签，或清除状态筛选。" />
        </div>
      ) : (
        <Windowed
          className="cv-srv-grid"
          items={shown}
          estimatePx={180}
          render={(s) => <ServerTile key={s.id} server={s} projects={projects} />}
        />
      )}

      {adding ? <AddServerDialog onClose={() => setAdding(false)} /> : null}
    </section>
  );
}
