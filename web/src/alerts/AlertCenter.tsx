import "./alerts.css";
import { useState } from "react";
import { Link } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { BellRing, Send } from "lucide-react";
import { alertsQuery, overviewQuery } from "../foundation/api/queries";
import { EmptyState } from "../foundation/display/empty";
import { QueryNotice } from "../foundation/display/queryNotice";
import { Skeleton } from "../foundation/display/skeleton";
import { Tabs } from "../foundation/display/tabs";
import { namesSettled, Windowed } from "../foundation/display/windowed";
import { useAlertChanges } from "./api";
import {
  ALERT_FILTERS,
  EMPTY_TEXT,
  MESSAGE_ID_NOTE,
  asList,
  countLabel,
  deliveryLine,
  detailsSummary,
  emptyTitle,
  filterOfTab,
  hasMessageIds,
  probeLine,
  projectNames,
  projectPath,
  type Alert,
  type AlertTab,
} from "./model";
import { AlertLamp, AlertSide } from "./parts";

export function AlertDetails({ alert }: { alert: Alert }) {
  const summary = detailsSummary(alert);
  if (!summary) return null;
  const probes = probeLine(alert);
  const deliveries = Array.isArray(alert.deliveries) ? alert.deliveries : [];
  return (
    <details className="cv-alert-details">
      <summary>{summary}</summary>
      <div className="cv-alert-details-body">
        {probes ? <div>{probes}</div> : null}
        {deliveries.map((d, i) => {
          const line = deliveryLine(d);
          return (
            <div key={i} className="cv-alert-delivery">
              <span>{line.text}</span>
              <span className={line.warn ? "cv-alert-warn" : undefined}>{line.status}</span>
              {line.messageId ? (
                <>
                  {" · 消息 ID "}
                  <code>{line.messageId}</code>
                </>
              ) : null}
            </div>
          );
        })}
        {hasMessageIds(alert) ? <div className="cv-alert-note">{MESSAGE_ID_NOTE}</div> : null}
      </div>
    </details>
  );
}

function CenterRow({
  alert,
  names,
  busy,
  onChange,
}: {
  alert: Alert;
  names: Map<string, string>;
  busy: boolean;
  onChange: (change: "ack" | "resolve") => void;
}) {
  const mark = countLabel(alert, "center");
  return (
    <li className="cv-alert-row" data-status={alert.status}>
      <span className="cv-alert-lamp">
        <AlertLamp alert={alert} />
      </span>
      <div className="cv-alert-main">
        <div className="cv-alert-head">
          {alert.projectId ? (
            <>
              <Link className="cv-alert-project" to={projectPath(alert.projectId)}>
                {names.get(alert.projectId) ?? alert.projectId}
              </Link>
              <span className="cv-alert-project-sep">{" · "}</span>
            </>
          ) : null}
          <span className="cv-alert-title">{alert.title}</span>
          {mark ? <span className="cv-alert-count cv-num">{mark}</span> : null}
        </div>
        {alert.message ? <div className="cv-alert-message">{alert.message}</div> : null}
        <AlertDetails alert={alert} />
      </div>
      <AlertSide alert={alert} busy={busy} onChange={onChange} />
    </li>
  );
}

export function AlertCenter() {
  const [tab, setTab] = useState<AlertTab>("open");
  const filter = filterOfTab(tab);
  const alerts = useQuery(alertsQuery(filter));
  // The project names come second: on a big installation their answer is the larger one.
  const overview = useQuery({ ...overviewQuery(), enabled: alerts.data !== undefined || alerts.isError });
  const names = projectNames(overview.data);
  const { pending, run } = useAlertChanges();
  const list = asList<Alert>(alerts.data);

  let body;
  if (alerts.isPending || (alerts.data !== undefined && !namesSettled(list.length, overview))) body = <Skeleton kind="list" />;
  else if (alerts.isError && alerts.data === undefined) body = null;
  else if (list.length === 0)
    body = (
      <div className="cv-card">
        <EmptyState icon={<BellRing size={22} />} title={emptyTitle(filter)} text={EMPTY_TEXT} />
      </div>
    );
  else
    body = (
      <Windowed
        as="ul"
        spacer="li"
        className="cv-card cv-alert-list"
        aria-label="告警列表"
        items={list}
        estimatePx={72}
        render={(a) => <CenterRow key={a.id} alert={a} names={names} busy={pending.has(a.id)} onChange={(c) => void run(a.id, c)} />}
      />
    );

  return (
    <section className="cv-alerts">
      <header className="cv-al-head">
        <div className="cv-al-titles">
          <div className="cv-al-eyebrow">
            <BellRing size={14} aria-hidden="true" />
            {" 告警中心"}
          </div>
          <h1>告警</h1>
        </div>
        <Link className="cv-btn" to="/settings">
          <Send size={15} aria-hidden="true" />
          配置推送渠道
        </Link>
      </header>
      <Tabs
        label="告警筛选"
        className="cv-alert-tabs"
        tabs={ALERT_FILTERS.map((f) => ({ value: f.tab, label: f.label }))}
        value={tab}
        onChange={setTab}
      />
      <QueryNotice query={alerts} />
      {body}
    </section>
  );
}

export default AlertCenter;
