import { useEffect, useMemo, useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { Ban, CircleCheck, CircleX, Clock3, ListChecks, LoaderCircle, Plug, Search, Webhook } from "lucide-react";
import { tasksQuery } from "../../foundation/api/queries";
import { QueryNotice } from "../../foundation/display/queryNotice";
import { EmptyState } from "../../foundation/display/empty";
import { Skeleton } from "../../foundation/display/skeleton";
import { Windowed } from "../../foundation/display/windowed";
import {
  DEFAULT_FILTERS,
  ORDERINGS,
  PAGE,
  TIME_FILTERS,
  boardRows,
  clockStep,
  groupsOf,
  moreLabel,
  showGroupSelect,
  type Filters,
  type KnownStatus,
  type Ordering,
  type Task,
} from "./model";
import { StatusSummary, TaskCard, TaskSearch } from "./parts";
import { ReportDialog, TaskDetailDialog } from "./dialogs";
import "./tasks.css";

const STATUS_ICONS: Record<"all" | KnownStatus, ReactNode> = {
  all: <ListChecks size={15} aria-hidden="true" />,
  running: <LoaderCircle size={15} aria-hidden="true" />,
  queued: <Clock3 size={15} aria-hidden="true" />,
  success: <CircleCheck size={15} aria-hidden="true" />,
  failed: <CircleX size={15} aria-hidden="true" />,
  cancelled: <Ban size={15} aria-hidden="true" />,
};

function useClock(step: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), step);
    return () => clearInterval(timer);
  }, [step]);
  return now;
}

const asTasks = (v: unknown): Task[] =>
  Array.isArray(v) ? v.filter((t): t is Task => !!t && typeof t === "object" && typeof (t as Task).id === "string") : [];

export type TaskBoardProps = {
  projectId: string;
  ingestUrl: string;
  ingestToken: string;
};

export function TaskBoard({ projectId, ingestUrl, ingestToken }: TaskBoardProps) {
  const query = useQuery(tasksQuery(projectId));
  const tasks = useMemo(() => asTasks(query.data), [query.data]);
  const now = useClock(clockStep(tasks));
  const [filters, setFilters] = useState<Filters>(DEFAULT_FILTERS);
  const [shown, setShown] = useState(PAGE);
  const [openId, setOpenId] = useState<string | null>(null);
  const [reporting, setReporting] = useState(false);

  // Durations only move the order when ordering by them; elsewhere a 30-second step is enough.
  const step = filters.ordering === "duration" ? 1000 : 30_000;
  const bucket = Math.floor(now / step);
  const { rows, counts } = useMemo(
    () => boardRows(tasks, filters, bucket * step),
    [tasks, filters, bucket, step],
  );
  const groups = useMemo(() => groupsOf(tasks), [tasks]);

  const open = openId ? tasks.find((t) => t.id === openId) : undefined;
  useEffect(() => {
    if (openId && query.data !== undefined && !open) setOpenId(null);
  }, [openId, open, query.data]);

  const change = (next: Partial<Filters>) => {
    setFilters((f) => ({ ...f, ...next }));
    setShown(PAGE);
  };
  const clear = () => change({ status: "all", group: "", days: 0, search: "" });

  // With nothing shown yet, a failure stands alone; otherwise the board stays under the notice.
  if (query.data === undefined) return query.isError ? <QueryNotice query={query} /> : <Skeleton kind="tasks" />;

  const summary = (
    <StatusSummary
      status={filters.status}
      counts={counts}
      icons={STATUS_ICONS}
      disabled={tasks.length === 0}
      onPick={(status) => change({ status })}
    />
  );

  let body: ReactNode;
  if (tasks.length === 0) {
    body = (
      <div className="cv-card">
        <EmptyState
          icon={<Webhook size={22} />}
          title="还没有业务任务"
          text="首次上报后，这里会自动显示任务状态、执行进度和耗时。"
          action={
            <button type="button" className="cv-btn cv-btn-primary" onClick={() => setReporting(true)}>
              <Plug size={15} aria-hidden="true" />
              接入任务上报
            </button>
          }
        />
      </div>
    );
  } else {
    const visible = rows.slice(0, shown);
    body = (
      <>
        <div className="cv-task-tools">
          <TaskSearch value={filters.search} onChange={(search) => change({ search })} />
          {showGroupSelect(groups, filters.group) ? (
            <select
              className="cv-select"
              aria-label="按分组筛选"
              value={filters.group}
              onChange={(e) => change({ group: e.target.value })}
            >
              <option value="">全部分组</option>
              {(groups.includes(filters.group) || !filters.group ? groups : [...groups, filters.group]).map((g) => (
                <option key={g} value={g}>
                  {g}
                </option>
              ))}
            </select>
          ) : null}
          <select
            className="cv-select"
            aria-label="按更新时间筛选"
            value={filters.days}
            onChange={(e) => change({ days: Number(e.target.value) })}
          >
            {TIME_FILTERS.map((t) => (
              <option key={t.days} value={t.days}>
                {t.label}
              </option>
            ))}
          </select>
          <select
            className="cv-select"
            aria-label="任务排序"
            value={filters.ordering}
            onChange={(e) => change({ ordering: e.target.value as Ordering })}
          >
            {ORDERINGS.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
          <button type="button" className="cv-btn" onClick={() => setReporting(true)}>
            <Webhook size={15} aria-hidden="true" />
            上报接口
          </button>
        </div>
        {rows.length === 0 ? (
          <div className="cv-card">
            <EmptyState
              icon={<Search size={22} />}
              title="没有符合条件的任务"
              action={
                <button type="button" className="cv-btn" onClick={clear}>
                  清除筛选
                </button>
              }
            />
          </div>
        ) : (
          <>
            <Windowed
              className="cv-task-grid"
              items={visible}
              estimatePx={140}
              render={(t) => <TaskCard key={t.id} task={t} now={now} onOpen={() => setOpenId(t.id)} />}
            />
            {rows.length > visible.length ? (
              <div className="cv-task-more">
                <button type="button" className="cv-btn" onClick={() => setShown((n) => n + PAGE)}>
                  {moreLabel(rows.length - visible.length)}
                </button>
              </div>
            ) : null}
          </>
        )}
        {tasks.length >= 200 ? <p className="cv-task-cap">当前展示最近更新的 200 条任务</p> : null}
      </>
    );
  }

  return (
    <div className="cv-tasks">
      <QueryNotice query={query} />
      {summary}
      {body}
      {open ? <TaskDetailDialog task={open} now={now} onClose={() => setOpenId(null)} /> : null}
      {reporting ? <ReportDialog ingestUrl={ingestUrl} token={ingestToken} onClose={() => setReporting(false)} /> : null}
    </div>
  );
}
