import "./alerts.css";
import { useState } from "react";
import { LoaderCircle, Play, ShieldCheck, SquareTerminal } from "lucide-react";
import { Dialog } from "../foundation/display/dialog";
import { relativeTime } from "../foundation/display/time";
import { runAction } from "./api";
import {
  ACTIONS_EMPTY_TEXT,
  asList,
  commandLine,
  guardNotice,
  guardPill,
  isGuarded,
  shownOutput,
  unfinishedTasks,
  type Action,
} from "./model";

type ProjectLike = {
  actions?: unknown;
  summary?: { tasks24h?: { running?: unknown; queued?: unknown } | null } | null;
} | null | undefined;

function ActionRow({ action, unfinished }: { action: Action; unfinished: number }) {
  const [asking, setAsking] = useState(false);
  const [running, setRunning] = useState(false);
  // Output of a run started here; it outlives a refetched record whose last result is empty.
  const [output, setOutput] = useState<string | undefined>(undefined);
  const guarded = isGuarded(action);
  const pill = guardPill(action);
  const shown = shownOutput(output, action.lastResult);
  const notice = guardNotice(action, unfinished);

  const confirm = async () => {
    setAsking(false);
    setRunning(true);
    const out = await runAction(action.id);
    setRunning(false);
    if (out !== null) setOutput(out);
  };

  return (
    <li className="cv-action-row">
      <span className="cv-action-icon" data-guarded={guarded}>
        {guarded ? <ShieldCheck size={18} aria-hidden="true" /> : <Play size={18} aria-hidden="true" />}
      </span>
      <div className="cv-action-main">
        <div className="cv-action-head">
          <strong>{action.name}</strong>
          {pill ? (
            <span className="cv-pill" data-level="ok">
              {pill}
            </span>
          ) : null}
        </div>
        {action.description ? <div className="cv-action-desc">{action.description}</div> : null}
        <pre className="cv-al-code">{commandLine(action)}</pre>
        {shown ? <pre className="cv-al-code cv-action-output">{shown}</pre> : null}
        <div className="cv-action-foot">
          {action.lastRun ? <span className="cv-action-last">{"上次执行 " + relativeTime(action.lastRun)}</span> : <span />}
          <button type="button" className="cv-btn cv-btn-sm" disabled={running} onClick={() => setAsking(true)}>
            {running ? <LoaderCircle size={14} className="cv-spin" aria-hidden="true" /> : <Play size={14} aria-hidden="true" />}
            {" 执行"}
          </button>
        </div>
      </div>
      <Dialog
        open={asking}
        title={`执行「${action.name ?? ""}」？`}
        onClose={() => setAsking(false)}
        footer={
          <>
            <button type="button" className="cv-btn" onClick={() => setAsking(false)}>
              取消
            </button>
            <button type="button" className="cv-btn cv-btn-primary" onClick={() => void confirm()}>
              执行
            </button>
          </>
        }
      >
        <pre className="cv-al-code">{action.command}</pre>
        {notice ? (
          <p className="cv-action-notice" data-warn={notice.warn}>
            {notice.text}
          </p>
        ) : null}
      </Dialog>
    </li>
  );
}

/** The project's pre-approved actions, beside its memory. */
export function ActionsPanel({ project }: { project: ProjectLike }) {
  const actions = asList<Action>(project?.actions);
  const unfinished = unfinishedTasks(project?.summary?.tasks24h);
  return (
    <section className="cv-card cv-al-panel cv-actions-panel">
      <h3 className="cv-al-panel-title">
        <SquareTerminal size={16} aria-hidden="true" />
        {" 运维动作"}
      </h3>
      {actions.length === 0 ? (
        <p className="cv-al-panel-empty">{ACTIONS_EMPTY_TEXT}</p>
      ) : (
        <ul className="cv-action-list" aria-label="运维动作">
          {actions.map((a) => (
            <ActionRow key={a.id} action={a} unfinished={unfinished} />
          ))}
        </ul>
      )}
    </section>
  );
}
