import { useState } from "react";
import { Link } from "react-router";
import { Activity, ChevronRight, KeyRound, Search, Trash2 } from "lucide-react";
import { invalidate } from "../../foundation/api/request";
import { Dialog, useConfirm } from "../../foundation/display/dialog";
import { ErrorLine, errorMessage } from "../../foundation/display/errorLine";
import { notify } from "../../foundation/display/notices";
import { StatusIcon, StatusLamp, StatusPill } from "../../foundation/display/status";
import { relativeTime } from "../../foundation/display/time";
import { deleteServer, resetHostKey } from "../api";
import { CollectorMonitor } from "../monitoring/CollectorMonitor";
import { ContainerStats } from "../monitoring/ContainerStats";
import { ServerUsage } from "../monitoring/ServerUsage";
import type { CollectorRecord, ServerRecord } from "../types";
import { DiscoverDialog } from "./DiscoverDialog";
import { MonitorDialog } from "./MonitorDialog";
import {
  collectorsSummary,
  deleteServerText,
  isLocal,
  loginLine,
  projectName,
  serverChips,
  serverTags,
  tileCollectors,
  type ProjectName,
} from "./rules";

const serverPath = (id: string) => "/servers/" + encodeURIComponent(id);

type Open = null | "discover" | "monitor" | { collector: CollectorRecord };

export function ServerTile({ server: s, projects }: { server: ServerRecord; projects: readonly ProjectName[] }) {
  const [open, setOpen] = useState<Open>(null);
  const name = s.name || s.host || s.id;
  const local = isLocal(s);
  const collectors = tileCollectors(s);
  const close = () => setOpen(null);
  const confirm = useConfirm();

  const reset = async () => {
    try {
      await resetHostKey(s.id);
      notify("已重置主机密钥，下次连接会重新记录");
    } catch (err) {
      notify(errorMessage(err), "error");
    }
  };

  const remove = async () => {
    if (!(await confirm.ask({ title: "删除服务器", question: deleteServerText(name), action: "删除" }))) return;
    try {
      await deleteServer(s.id);
    } catch (err) {
      notify(errorMessage(err), "error");
    }
    void invalidate("servers", "overview");
  };

  return (
    <article className="cv-card cv-srv-tile" data-server={s.id}>
      <header className="cv-srv-tile-head">
        <StatusLamp status={s.status} large />
        <div className="cv-srv-tile-id">
          <Link to={serverPath(s.id)} className="cv-srv-tile-name">
            {name}
          </Link>
          <div className={local ? "cv-muted cv-srv-login" : "cv-mono cv-muted cv-srv-login"}>{loginLine(s)}</div>
        </div>
        <StatusPill status={s.status} />
        <Link to={serverPath(s.id)} className="cv-btn cv-btn-sm cv-btn-ghost">
          详情 <ChevronRight size={14} aria-hidden="true" />
        </Link>
      </header>

      {serverTags(s).length ? (
        <ul className="cv-srv-tags" aria-label="标签">
          {serverTags(s).map((t) => (
            <li key={t} className="cv-inf-chip cv-srv-tag">
              {t}
            </li>
          ))}
        </ul>
      ) : null}

      {s.monitor ? <ServerUsage monitor={s.monitor} /> : null}

      {serverChips(s).length ? (
        <div className="cv-srv-chips">
          {serverChips(s).map((c) => (
            <span key={c} className="cv-inf-chip">
              {c}
            </span>
          ))}
        </div>
      ) : null}

      {s.lastError ? <ErrorLine message={s.lastError} /> : null}

      {collectors.length ? (
        <details className="cv-srv-collectors">
          <summary>{collectorsSummary(collectors)}</summary>
          <ul>
            {collectors.map((c) => {
              const docker = c.type === "docker";
              const cname = c.name ?? c.id;
              return (
                <li key={c.id} className="cv-srv-coll">
                  <StatusIcon status={c.lastStatus ?? c.status} size={15} />
                  {docker ? (
                    <button type="button" className="cv-srv-coll-name cv-linkish" onClick={() => setOpen({ collector: c })}>
                      {cname}
                    </button>
                  ) : (
                    <span className="cv-srv-coll-name">{cname}</span>
                  )}
                  <span className="cv-srv-coll-msg cv-muted" title={c.lastMessage ?? c.message}>
                    {c.lastMessage ?? c.message}
                  </span>
                  {docker ? (
                    <>
                      <span className="cv-srv-coll-stats">
                        <ContainerStats values={c.lastValues} />
                      </span>
                      <button type="button" className="cv-btn cv-btn-sm cv-btn-ghost cv-srv-coll-more" onClick={() => setOpen({ collector: c })}>
                        详情
                      </button>
                    </>
                  ) : null}
                </li>
              );
            })}
          </ul>
        </details>
      ) : null}

      <div className="cv-srv-projects">
        <span className="cv-muted">关联项目</span>
        {(s.projectIds ?? []).map((id) => (
          <Link key={id} to={"/projects/" + encodeURIComponent(id)} className="cv-inf-chip cv-inf-chip-link">
            {projectName(id, projects)}
          </Link>
        ))}
      </div>
      <div className="cv-muted cv-srv-seen">最后在线 {relativeTime(s.lastSeen)}</div>

      <footer className="cv-srv-actions">
        <button type="button" className="cv-btn cv-btn-sm" onClick={() => setOpen("discover")}>
          <Search size={14} aria-hidden="true" /> 探查
        </button>
        <button type="button" className="cv-btn cv-btn-sm" onClick={() => setOpen("monitor")}>
          <Activity size={14} aria-hidden="true" /> 监控到项目
        </button>
        {local ? null : (
          <>
            <button type="button" className="cv-btn cv-btn-sm" onClick={() => void reset()}>
              <KeyRound size={14} aria-hidden="true" />
              重置主机密钥
            </button>
            <button
              type="button"
              className="cv-icon-btn cv-btn-danger"
              aria-label="删除服务器"
              title="删除服务器"
              onClick={() => void remove()}
            >
              <Trash2 size={16} aria-hidden="true" />
            </button>
          </>
        )}
      </footer>

      {open === "discover" ? <DiscoverDialog server={s} onClose={close} /> : null}
      {open === "monitor" ? <MonitorDialog server={s} onClose={close} /> : null}
      {open && typeof open === "object" ? (
        <Dialog title={open.collector.name ?? open.collector.id} wide onClose={close}>
          <CollectorMonitor collectorId={open.collector.id} />
        </Dialog>
      ) : null}
      {confirm.dialog}
    </article>
  );
}
