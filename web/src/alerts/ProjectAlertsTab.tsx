import "./alerts.css";
import { useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { Bot, Ruler, Trash } from "lucide-react";
import { projectQuery } from "../foundation/api/queries";
import { Dialog } from "../foundation/display/dialog";
import { ErrorLine } from "../foundation/display/errorLine";
import { normaliseRange } from "../foundation/display/ranges";
import { Skeleton } from "../foundation/display/skeleton";
import { deleteRule, useAlertChanges } from "./api";
import {
  PROJECT_EMPTY_TEXT,
  agentDraft,
  asList,
  countLabel,
  projectPath,
  ruleDeleteQuestion,
  ruleLevel,
  ruleLine,
  type Alert,
  type Rule,
} from "./model";
import { AlertLamp, AlertSide } from "./parts";

function RuleRow({ rule, onDelete }: { rule: Rule; onDelete: () => void }) {
  return (
    <li className="cv-rule-row">
      <Ruler size={17} className="cv-rule-icon" data-level={ruleLevel(rule.severity)} aria-hidden="true" />
      <div className="cv-rule-main">
        <div className="cv-rule-name">{rule.name}</div>
        <div className="cv-rule-line cv-num">{ruleLine(rule)}</div>
      </div>
      <button type="button" className="cv-icon-btn cv-btn-danger" aria-label="删除规则" title="删除规则" onClick={onDelete}>
        <Trash size={16} aria-hidden="true" />
      </button>
    </li>
  );
}

/** The alerts tab of a project: its alerts, each with a hand-over to the project's agent, and its rules. */
export function ProjectAlertsTab({ projectId }: { projectId: string }) {
  const { search } = useLocation();
  const navigate = useNavigate();
  const range = normaliseRange(new URLSearchParams(search).get("range"));
  // The same entry the project page reads, so nothing is fetched twice.
  const project = useQuery(projectQuery(projectId, range));
  const { pending, run } = useAlertChanges();
  const [asked, setAsked] = useState<Rule | null>(null);
  const [deleting, setDeleting] = useState(false);

  if (project.isPending) return <Skeleton kind="list" />;
  if (project.isError && project.data === undefined) return <ErrorLine error={project.error} />;

  const alerts = asList<Alert>(project.data?.alerts);
  const rules = asList<Rule>(project.data?.rules);

  const handOver = (a: Alert) =>
    navigate(projectPath(projectId, "agent") + search, { state: { draft: agentDraft(a) } });

  const confirmDelete = async () => {
    if (!asked) return;
    setDeleting(true);
    await deleteRule(asked.id);
    setDeleting(false);
    setAsked(null);
  };

  return (
    <div className="cv-project-alerts">
      <section className="cv-card cv-al-panel">
        {alerts.length === 0 ? (
          <p className="cv-al-panel-empty">{PROJECT_EMPTY_TEXT}</p>
        ) : (
          <ul className="cv-alert-list" aria-label="项目告警">
            {alerts.map((a) => {
              const mark = countLabel(a, "project");
              return (
                <li key={a.id} className="cv-alert-row" data-status={a.status}>
                  <span className="cv-alert-lamp">
                    <AlertLamp alert={a} />
                  </span>
                  <div className="cv-alert-main">
                    <div className="cv-alert-head">
                      <span className="cv-alert-title">{a.title}</span>
                      {mark ? <span className="cv-alert-count cv-num">{mark}</span> : null}
                    </div>
                    {a.message ? <div className="cv-alert-message">{a.message}</div> : null}
                  </div>
                  <AlertSide
                    alert={a}
                    busy={pending.has(a.id)}
                    onChange={(c) => void run(a.id, c)}
                    extra={
                      <button type="button" className="cv-btn cv-btn-sm" onClick={() => handOver(a)}>
                        <Bot size={14} aria-hidden="true" />
                        让 Agent 排查
                      </button>
                    }
                  />
                </li>
              );
            })}
          </ul>
        )}
      </section>
      {rules.length > 0 ? (
        <section className="cv-card cv-al-panel">
          <h3 className="cv-al-panel-title">阈值规则</h3>
          <ul className="cv-rule-list" aria-label="阈值规则">
            {rules.map((r) => (
              <RuleRow key={r.id} rule={r} onDelete={() => setAsked(r)} />
            ))}
          </ul>
        </section>
      ) : null}
      <Dialog
        open={asked !== null}
        title="删除规则"
        onClose={() => !deleting && setAsked(null)}
        dismissible={!deleting}
        footer={
          <>
            <button type="button" className="cv-btn" disabled={deleting} onClick={() => setAsked(null)}>
              取消
            </button>
            <button type="button" className="cv-btn cv-btn-primary cv-al-danger-fill" disabled={deleting} onClick={() => void confirmDelete()}>
              删除
            </button>
          </>
        }
      >
        <p>{asked ? ruleDeleteQuestion(asked) : ""}</p>
      </Dialog>
    </div>
  );
}
