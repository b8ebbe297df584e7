import { useMemo, useState } from "react";
import { Link, useParams } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { ArrowLeft, ChevronRight, HeartPulse } from "lucide-react";
import { ErrorLine } from "../../foundation/display/errorLine";
import { QueryNotice } from "../../foundation/display/queryNotice";
import { Skeleton } from "../../foundation/display/skeleton";
import { StatusPill } from "../../foundation/display/status";
import { serverDetailQuery } from "../api";
import "../infrastructure.css";
import { LiveBadge } from "../live/LiveIndicator";
import { useLiveReading } from "../live/useLiveReading";
import { CollectorMonitor } from "../monitoring/CollectorMonitor";
import { ArchitectureMap } from "../map";
import type { ServerDetail, ServerProject, ServerRecord } from "../types";
import { MonitorDialog } from "./MonitorDialog";
import { detailLine } from "./rules";

const ALL = "";

function BackLink() {
  return (
    <Link to="/servers" className="cv-btn cv-btn-sm cv-btn-ghost cv-srv-back">
      <ArrowLeft size={14} aria-hidden="true" /> 服务器
    </Link>
  );
}

/** /servers/{id}: everything the panel knows about one machine. */
export default function ServerDetailView() {
  const { id = "" } = useParams();
  return <ServerDetailPage key={id} id={id} />;
}

function ServerDetailPage({ id }: { id: string }) {
  const live = useLiveReading({ scope: "server", id });
  // Live rounds keep the detail current; the 30 s poll resumes as soon as they stop counting.
  const held = live.answered && live.error === null;
  const q = useQuery({ ...serverDetailQuery(id), refetchInterval: held ? false : 30_000 });
  const [monitoring, setMonitoring] = useState(false);

  const top = (
    <div className="cv-srv-detail-top">
      <BackLink />
      <LiveBadge state={live} />
    </div>
  );

  if (q.isPending) {
    return (
      <section className="cv-srv-detail">
        {top}
        <Skeleton kind="server" />
      </section>
    );
  }
  const detail: ServerDetail | undefined = q.data && typeof q.data === "object" ? q.data : undefined;
  const s = detail?.server;
  if (!s) {
    return (
      <section className="cv-srv-detail">
        {top}
        {q.isError && q.data === undefined ? (
          <QueryNotice query={q} />
        ) : (
          <>
            {q.isError ? <ErrorLine error={q.error} /> : null}
            <button type="button" className="cv-btn" onClick={() => void q.refetch()}>
              服务器详情读取失败，重试
            </button>
          </>
        )}
      </section>
    );
  }
  const projects = Array.isArray(detail?.projects) ? detail!.projects! : [];
  const line = detailLine(s);

  return (
    <section className="cv-srv-detail">
      {top}
      <QueryNotice query={q} />
      <header className="cv-srv-detail-head">
        <div className="cv-srv-detail-title">
          <h1>{s.name || s.host || s.id}</h1>
          <StatusPill status={s.status} />
          {s.monitor ? null : (
            <button type="button" className="cv-btn cv-btn-sm" onClick={() => setMonitoring(true)}>
              <HeartPulse size={14} aria-hidden="true" /> 添加健康采集
            </button>
          )}
        </div>
        {line ? <div className="cv-muted">{line}</div> : null}
        {s.lastError ? <ErrorLine message={s.lastError} /> : null}
      </header>

      <ArchitecturePanel projects={projects} samples={detail?.samples} server={s} />

      <section className="cv-card cv-inf-panel">
        <h2 className="cv-inf-panel-title">
          关联项目 <span className="cv-badge">{projects.length}</span>
        </h2>
        {projects.length === 0 ? (
          <div className="cv-muted">暂无关联项目</div>
        ) : (
          <ul className="cv-srv-proj-list">
            {projects.map((p) => (
              <li key={p.id}>
                <Link to={"/projects/" + encodeURIComponent(p.id)} className="cv-srv-proj">
                  <span className="cv-srv-proj-name">{p.name || p.id}</span>
                  <span className="cv-muted cv-srv-proj-meta">
                    {(p.resources ?? []).length} 个本机资源 · {p.openAlerts ?? 0} 条未处理告警
                  </span>
                  <StatusPill status={p.status} />
                  <ChevronRight size={16} aria-hidden="true" className="cv-muted" />
                </Link>
              </li>
            ))}
          </ul>
        )}
      </section>

      <section className="cv-card cv-inf-panel">
        <h2 className="cv-inf-panel-title">运行监控</h2>
        {s.monitor?.id ? (
          <CollectorMonitor collectorId={s.monitor.id} />
        ) : (
          <div className="cv-muted">添加服务器健康采集后可查看资源用量、历史曲线和采集日志。</div>
        )}
      </section>

      {monitoring ? (
        <MonitorDialog
          server={s}
          onClose={() => {
            setMonitoring(false);
            void q.refetch();
          }}
        />
      ) : null}
    </section>
  );
}

/** The server's architecture: the related projects' resources on this machine, narrowed by the filter. */
function ArchitecturePanel({
  projects,
  samples,
  server,
}: {
  projects: readonly ServerProject[];
  samples: ServerDetail["samples"];
  server: ServerRecord;
}) {
  const [only, setOnly] = useState(ALL);
  const shown = useMemo(() => (only === ALL ? projects : projects.filter((p) => p.id === only)), [only, projects]);
  return (
    <section className="cv-card cv-inf-panel">
      <div className="cv-inf-panel-bar">
        <h2 className="cv-inf-panel-title">服务器架构</h2>
        {projects.length > 1 ? (
          <select className="cv-select cv-srv-filter" aria-label="筛选项目架构" value={only} onChange={(e) => setOnly(e.target.value)}>
            <option value={ALL}>全部项目</option>
            {projects.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name || p.id}
              </option>
            ))}
          </select>
        ) : null}
      </div>
      <ArchitectureMap
        mode="server"
        serverProjects={shown}
        samples={samples}
        servers={[server]}
        emptyText="暂无架构节点。在项目的「链路与资源」中关联这台服务器后，这里会自动汇总。"
      />
    </section>
  );
}
