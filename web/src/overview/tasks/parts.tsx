import type { ReactNode } from "react";
import { Copy, Search } from "lucide-react";
import { copyText } from "../../foundation/display/copy";
import { relativeTime } from "../../foundation/display/time";
import {
  displayName,
  fullTime,
  messageLine,
  progressLead,
  progressOf,
  progressText,
  statusLabel,
  statusLamp,
  KNOWN_STATUSES,
  type StatusFilter,
  type Task,
} from "./model";

export function TaskPill({ status }: { status: string | undefined }) {
  const level = statusLamp(status);
  return (
    <span className="cv-pill cv-task-pill" data-level={level}>
      <span className="cv-lamp" data-level={level} aria-hidden="true" />
      {statusLabel(status)}
    </span>
  );
}

export function ProgressBlock({ task, now }: { task: Task; now: number }) {
  const { lead, value } = progressLead(task, now);
  const p = progressOf(task);
  return (
    <span className="cv-task-progress">
      <span className="cv-task-progress-row">
        <span className="cv-task-progress-lead">
          {lead}
          {value ? <b className="cv-num">{value}</b> : null}
        </span>
        <span className="cv-task-progress-value">
          进度 <span className="cv-num">{progressText(p)}</span>
        </span>
      </span>
      {task.status === "running" && p !== null ? (
        <span
          className="cv-task-bar"
          role="progressbar"
          aria-label="任务进度"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={p}
        >
          <span className="cv-task-bar-fill" style={{ width: p + "%" }} />
        </span>
      ) : null}
    </span>
  );
}

export function TaskCard({ task, now, onOpen }: { task: Task; now: number; onOpen: () => void }) {
  const name = displayName(task);
  return (
    <button type="button" className="cv-task-card" data-status={task.status} onClick={onOpen}>
      <span className="cv-task-card-head">
        <span className="cv-task-name" title={name}>
          {name}
        </span>
        <TaskPill status={task.status} />
      </span>
      <span className="cv-task-message">{messageLine(task)}</span>
      <ProgressBlock task={task} now={now} />
      <span className="cv-task-foot">
        {task.group ? <span className="cv-task-group">{task.group}</span> : null}
        <span className="cv-task-ref cv-num">{task.externalId || task.id}</span>
        <span className="cv-task-updated" title={fullTime(task.updatedAt)}>
          {relativeTime(task.updatedAt ?? null, now)}更新
        </span>
      </span>
    </button>
  );
}

export function CopyIdButton({ value }: { value: string }) {
  return (
    <button
      type="button"
      className="cv-icon-btn cv-task-copy"
      aria-label="复制任务 ID"
      title="复制任务 ID"
      onClick={() => void copyText(value, "已复制任务 ID")}
    >
      <Copy size={15} aria-hidden="true" />
    </button>
  );
}

/** The status buttons over a task list: each filters to its status, pressing it again shows all. */
export function StatusSummary({
  status,
  counts,
  onPick,
  icons,
  disabled,
}: {
  status: StatusFilter;
  counts: Record<StatusFilter, number>;
  onPick: (status: StatusFilter) => void;
  icons?: Record<StatusFilter, ReactNode>;
  disabled?: boolean;
}) {
  return (
    <div className="cv-task-summary" role="group" aria-label="按任务状态筛选">
      {(["all", ...KNOWN_STATUSES] as StatusFilter[]).map((s) => {
        const pressed = status === s;
        return (
          <button
            key={s}
            type="button"
            className="cv-task-summary-btn"
            data-status={s}
            aria-pressed={pressed}
            disabled={disabled}
            onClick={() => onPick(pressed || s === "all" ? "all" : s)}
          >
            {icons?.[s]}
            <span>{s === "all" ? "全部任务" : statusLabel(s)}</span>
            <span className="cv-task-summary-count cv-num">{counts[s]}</span>
          </button>
        );
      })}
    </div>
  );
}

export function TaskSearch({ value, onChange }: { value: string; onChange: (search: string) => void }) {
  return (
    <label className="cv-task-search">
      <Search size={15} aria-hidden="true" />
      <input
        className="cv-input"
        type="search"
        aria-label="搜索任务"
        placeholder="搜索任务、ID 或消息"
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </label>
  );
}
