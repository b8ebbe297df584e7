// The shared task log: the project task cards, filterable, with their details.
import { useEffect, useMemo, useState, type CSSProperties } from "react";
import { EmptyState } from "../foundation/display/empty";
import {
  DEFAULT_FILTERS,
  PAGE,
  boardRows,
  clockStep,
  moreLabel,
  type Filters,
  type Task,
} from "../overview/tasks/model";
import { StatusSummary, TaskCard, TaskSearch } from "../overview/tasks/parts";
import { TaskDetailDialog } from "../overview/tasks/dialogs";
import "../overview/tasks/tasks.css";

function useClock(step: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), step);
    return () => clearInterval(timer);
  }, [step]);
  return now;
}

export function PublicTasks({ tasks, columns }: { tasks: Task[]; columns: number }) {
  const now = useClock(clockStep(tasks));
  const [filters, setFilters] = useState<Filters>(DEFAULT_FILTERS);
  const [shown, setShown] = useState(PAGE);
  const [openId, setOpenId] = useState<string | null>(null);
  const bucket = Math.floor(now / 30_000);
  const { rows, counts } = useMemo(() => boardRows(tasks, filters, bucket * 30_000), [tasks, filters, bucket]);
  const open = openId ? tasks.find((t) => t.id === openId) : undefined;
  // A task that drops out of the shared log closes its dialog for good.
  useEffect(() => {
    if (openId && !open) setOpenId(null);
  }, [openId, open]);

  if (tasks.length === 0) {
    return (
      <div className="cv-card">
        <EmptyState title="尚无上报任务" />
      </div>
    );
  }

  const change = (next: Partial<Filters>) => {
    setFilters((f) => ({ ...f, ...next }));
    setShown(PAGE);
  };
  const grid = columns > 0 ? ({ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` } as CSSProperties) : undefined;

  return (
    <div className="cv-tasks cv-pb-tasks">
      <StatusSummary status={filters.status} counts={counts} onPick={(status) => change({ status })} />
      <div className="cv-task-tools">
        <TaskSearch value={filters.search} onChange={(search) => change({ search })} />
      </div>
      {rows.length === 0 ? (
        <div className="cv-card">
          <EmptyState
            title="没有符合条件的任务"
            action={
              <button type="button" className="cv-btn" onClick={() => change({ status: "all", search: "" })}>
                清除筛选
              </button>
            }
          />
        </div>
      ) : (
        <>
          <div className="cv-task-grid cv-pb-task-grid" style={grid}>
            {rows.slice(0, shown).map((t) => (
              <TaskCard key={t.id} task={t} now={now} onOpen={() => setOpenId(t.id)} />
            ))}
          </div>
          {rows.length > shown ? (
            <div className="cv-task-more">
              <button type="button" className="cv-btn" onClick={() => setShown((n) => n + PAGE)}>
                {moreLabel(rows.length - shown)}
              </button>
            </div>
          ) : null}
        </>
      )}
      {open ? <TaskDetailDialog task={open} now={now} onClose={() => setOpenId(null)} /> : null}
    </div>
  );
}
