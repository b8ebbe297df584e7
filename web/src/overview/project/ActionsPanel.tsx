import { Play, ShieldCheck, Wrench } from "lucide-react";
import { relativeTime } from "../../foundation/display/time";
import type { ActionRecord } from "../types";

/** The actions beside the project memory; running them is added by the actions feature. */
export function ActionsPanel({ actions }: { actions: ActionRecord[] }) {
  return (
    <section className="cv-card cv-pj-actions-panel">
      <header className="cv-ov-panel-head">
        <h2>
          <Wrench size={16} aria-hidden="true" /> 运维动作
        </h2>
      </header>
      {actions.length ? (
        <ul className="cv-pj-action-list">
          {actions.map((a) => {
            const guarded = a.guard === "no_running_tasks";
            return (
              <li key={a.id} className="cv-pj-action">
                {guarded ? (
                  <ShieldCheck size={16} aria-hidden="true" style={{ color: "var(--ok)" }} />
                ) : (
                  <Play size={16} aria-hidden="true" style={{ color: "var(--accent)" }} />
                )}
                <div className="cv-pj-action-main">
                  <div className="cv-pj-action-name">
                    <b>{a.name}</b>
                    {guarded ? (
                      <span className="cv-pill" data-level="ok">
                        仅在无运行中任务时执行{a.guardGroup ? ` (${a.guardGroup})` : ""}
                      </span>
                    ) : null}
                  </div>
                  {a.description ? <div className="cv-muted">{a.description}</div> : null}
                  <pre className="cv-code">{`[${a.target ?? ""}] ${a.command ?? ""}`}</pre>
                  {a.lastRun ? <div className="cv-muted">上次执行 {relativeTime(a.lastRun)}</div> : null}
                </div>
              </li>
            );
          })}
        </ul>
      ) : (
        <p className="cv-muted cv-pj-panel-text">Agent 会把记忆中的规则落实为带前置条件的动作，例如“修复后等 skill 任务全部结束再重启 worker”。</p>
      )}
    </section>
  );
}
