import { useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { Bot, Code, LoaderCircle, Play, Trash2 } from "lucide-react";
import { invalidate } from "../../foundation/api/request";
import { useActiveConnection } from "../../foundation/connections/store";
import { useConfirm } from "../../foundation/display/dialog";
import { EmptyState } from "../../foundation/display/empty";
import { errorMessage } from "../../foundation/display/errorLine";
import { notify } from "../../foundation/display/notices";
import { StatusIcon } from "../../foundation/display/status";
import { relativeTime } from "../../foundation/display/time";
import { Toggle } from "../../foundation/display/toggle";
import type { CollectorRecord, ProjectDetailLike } from "../types";
import { deleteCollector, patchCollector, runCollector } from "../api";
import {
  codeOf,
  deleteCollectorText,
  intervalLabel,
  intervalOptions,
  isPush,
  lampStatus,
  runNotice,
  typeLabel,
  valueChips,
} from "./rules";
import { SourceDialog } from "./SourceDialog";

type Editing = { collector?: CollectorRecord } | null;

/** The project's collectors: the script data source, then one row per collector. */
export function ProjectCollectorsTab({ project }: { project: ProjectDetailLike }) {
  const projectId = project.summary?.project?.id ?? "";
  const collectors = Array.isArray(project.collectors) ? project.collectors : [];
  const demo = useActiveConnection()?.kind === "demo";
  const [editing, setEditing] = useState<Editing>(null);
  const navigate = useNavigate();
  const { search } = useLocation();
  const toAgent = () =>
    navigate("/projects/" + encodeURIComponent(projectId) + "/agent" + search, { replace: true });

  return (
    <div className="cv-coll">
      <div className="cv-coll-bar">
        <button type="button" className="cv-btn" onClick={() => setEditing({})}>
          <Code size={15} aria-hidden="true" />
          自定义数据源
        </button>
      </div>
      {collectors.length === 0 ? (
        <div className="cv-card">
          <EmptyState
            title="还没有采集器"
            text="采集器周期运行（默认每 5 分钟）：HTTP 探测、服务器健康、Docker 容器、调用已登录 CLI 的命令，或者等待业务系统推送。"
            action={
              <button type="button" className="cv-btn cv-btn-primary" onClick={toAgent}>
                <Bot size={15} aria-hidden="true" /> 让 Agent 配置
              </button>
            }
          />
        </div>
      ) : (
        <ul className="cv-coll-list">
          {collectors.map((c) => (
            <CollectorRow key={c.id} collector={c} onEdit={() => setEditing({ collector: c })} />
          ))}
        </ul>
      )}
      {editing ? (
        <SourceDialog projectId={projectId} collector={editing.collector} demo={demo} onClose={() => setEditing(null)} />
      ) : null}
    </div>
  );
}

function useBusy() {
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };
  return [busy, run] as const;
}

function CollectorRow({ collector: c, onEdit }: { collector: CollectorRecord; onEdit: () => void }) {
  const name = c.name ?? c.id;
  const [running, run] = useBusy();
  const [patching, patch] = useBusy();
  const [pendingEnabled, setPendingEnabled] = useState<boolean | null>(null);
  const [pendingInterval, setPendingInterval] = useState<number | null>(null);
  const confirm = useConfirm();
  const enabled = pendingEnabled ?? c.enabled !== false;
  const interval = pendingInterval ?? c.interval;
  const code = codeOf(c);
  const chips = valueChips(c.lastValues);

  // The shown value follows the choice until the refetched record arrives.
  const change = (body: { interval: number } | { enabled: boolean }, reset: () => void) =>
    patch(async () => {
      try {
        await patchCollector(c.id, body);
        await invalidate("project");
      } catch (err) {
        notify(errorMessage(err), "error");
      } finally {
        reset();
      }
    });

  const runNow = () =>
    run(async () => {
      try {
        const result = await runCollector(c.id);
        const n = runNotice(name, result);
        notify(n.text, n.kind);
        void invalidate("project", "overview");
      } catch (err) {
        notify(errorMessage(err), "error");
      }
    });

  const remove = async () => {
    if (!(await confirm.ask({ title: "删除采集器", question: deleteCollectorText(name), action: "删除" }))) return;
    try {
      await deleteCollector(c.id);
      void invalidate("project", "overview");
    } catch (err) {
      notify(errorMessage(err), "error");
    }
  };

  return (
    <li className="cv-coll-row cv-card" data-collector={c.id}>
      <div className="cv-coll-main">
        <div className="cv-coll-title">
          <StatusIcon status={lampStatus(c)} />
          <span className="cv-coll-name">{name}</span>
          <span className="cv-inf-chip">{typeLabel(c.type)}</span>
          {c.metricPrefix ? <span className="cv-inf-chip cv-mono">{c.metricPrefix}*</span> : null}
        </div>
        <div className="cv-coll-message">{c.lastMessage || "等待首次采集"}</div>
        {chips.length ? (
          <div className="cv-coll-values">
            {chips.map((t) => (
              <span key={t} className="cv-inf-chip cv-mono">
                {t}
              </span>
            ))}
          </div>
        ) : null}
        {code ? <pre className="cv-coll-code">{code}</pre> : null}
      </div>
      <div className="cv-coll-side">
        <span className="cv-muted cv-coll-time" title={c.lastRun}>
          {relativeTime(c.lastRun)}
        </span>
        {c.config?.editor === "source" ? (
          <button type="button" className="cv-btn cv-btn-sm" onClick={onEdit}>
            编辑脚本
          </button>
        ) : null}
        {isPush(c) ? null : (
          <select
            className="cv-select cv-coll-interval"
            aria-label="采集周期"
            value={interval ?? ""}
            disabled={patching}
            onChange={(e) => {
              const next = Number(e.target.value);
              setPendingInterval(next);
              void change({ interval: next }, () => setPendingInterval(null));
            }}
          >
            {interval === undefined ? <option value="">—</option> : null}
            {intervalOptions(interval).map((s) => (
              <option key={s} value={s}>
                {intervalLabel(s)}
              </option>
            ))}
          </select>
        )}
        <label className="cv-coll-enable">
          <Toggle
            checked={enabled}
            label="启用"
            disabled={patching}
            onChange={(next) => {
              setPendingEnabled(next);
              void change({ enabled: next }, () => setPendingEnabled(null));
            }}
          />
          <span aria-hidden="true">启用</span>
        </label>
        {isPush(c) ? null : (
          <button type="button" className="cv-btn cv-btn-sm" onClick={() => void runNow()} disabled={running}>
            {running ? <LoaderCircle size={14} className="cv-spin" aria-hidden="true" /> : <Play size={14} aria-hidden="true" />}
            采集
          </button>
        )}
        <button type="button" className="cv-icon-btn" aria-label="删除采集器" title="删除采集器" onClick={() => void remove()}>
          <Trash2 size={16} aria-hidden="true" />
        </button>
      </div>
      {confirm.dialog}
    </li>
  );
}
