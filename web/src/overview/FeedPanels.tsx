import { memo } from "react";
import { Link } from "react-router";
import { ArrowUpRight, CircleX, TriangleAlert } from "lucide-react";
import { RelativeTime } from "../foundation/display/relative";
import { ActivityIcon } from "./icons";
import { activityLink, projectNameOf, recentActivity, sameNames, severityWord } from "./rules";
import type { ActivityItem, AlertItem, ProjectSummary } from "./types";

type ActivityProps = { items: ActivityItem[] | undefined; projects: readonly ProjectSummary[] };
type AlertsProps = { alerts: AlertItem[] | undefined; projects: readonly ProjectSummary[] };

// Both panels read only the projects' names; their times move on by themselves.
export const RecentActivity = memo(function RecentActivity({ items, projects }: ActivityProps) {
  const shown = recentActivity(items);
  return (
    <section className="cv-card cv-ov-feed">
      <header className="cv-ov-panel-head">
        <h2>最近动态</h2>
      </header>
      {shown.length ? (
        <ul className="cv-ov-feed-list">
          {shown.map((a) => (
            <li key={a.id}>
              <Link to={activityLink(a)} className="cv-ov-feed-item">
                <ActivityIcon kind={a.kind} />
                <span className="cv-ov-feed-text" title={a.text}>
                  <b>{projectNameOf(a.projectId, projects)}</b> · {a.text}
                </span>
                <time className="cv-ov-feed-time"><RelativeTime at={a.at} /></time>
              </Link>
            </li>
          ))}
        </ul>
      ) : (
        <div className="cv-ov-feed-empty">暂无动态</div>
      )}
    </section>
  );
}, (a, b) => a.items === b.items && sameNames(a.projects, b.projects));

export const RecentAlerts = memo(function RecentAlerts({ alerts, projects }: AlertsProps) {
  const list = alerts ?? [];
  return (
    <section className="cv-card cv-ov-feed">
      <header className="cv-ov-panel-head">
        <h2>近期告警</h2>
        <span className="cv-ov-spacer" />
        <Link to="/alerts" className="cv-ov-link">
          全部 <ArrowUpRight size={14} aria-hidden="true" />
        </Link>
      </header>
      {list.length ? (
        <ul className="cv-ov-feed-list">
          {list.map((a) => (
            <li key={a.id}>
              <Link to="/alerts" className="cv-ov-feed-item cv-ov-alert" title={a.message}>
                {a.severity === "critical" ? (
                  <CircleX size={16} className="cv-ov-sev" data-level="down" aria-hidden="true" />
                ) : (
                  <TriangleAlert size={16} className="cv-ov-sev" data-level="warn" aria-hidden="true" />
                )}
                <span className="cv-ov-feed-text">
                  <b className="cv-ov-alert-title">{a.title}</b>
                  <span className="cv-ov-alert-meta">
                    {projectNameOf(a.projectId, projects)} · {severityWord(a.severity)}
                  </span>
                </span>
                <time className="cv-ov-feed-time"><RelativeTime at={a.createdAt} /></time>
              </Link>
            </li>
          ))}
        </ul>
      ) : (
        <div className="cv-ov-feed-empty">暂无未恢复的告警</div>
      )}
    </section>
  );
}, (a, b) => a.alerts === b.alerts && sameNames(a.projects, b.projects));
