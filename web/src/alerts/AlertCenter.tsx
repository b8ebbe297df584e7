import "./alerts.css";
import { useEffect, useRef, useState } from "react";
import { Link } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { BellRing, Send } from "lucide-react";
import { alertsQuery, overviewQuery } from "../foundation/api/queries";
import { EmptyState } from "../foundation/display/empty";
import { ChoiceField, SearchField, useAddressFilters } from "../foundation/display/filters";
import { QueryNotice } from "../foundation/display/queryNotice";
import { Skeleton } from "../foundation/display/skeleton";
import { Tabs } from "../foundation/display/tabs";
import { namesSettled, Windowed } from "../foundation/display/windowed";
import { changeAlerts, useAlertChanges, type AlertChange } from "./api";
import {
  ALERT_FILTERS,
  EMPTY_TEXT,
  SEVERITY_CHOICES,
  bulkTargets,
  filterAlerts,
  projectChoices,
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
  selected,
  onSelect,
  onChange,
}: {
  alert: Alert;
  names: Map<string, string>;
  busy: boolean;
  selected: boolean;
  onSelect: (on: boolean) => void;
  onChange: (change: AlertChange) => void;
}) {
  const mark = countLabel(alert, "center");
  return (
    <li className="cv-alert-row cv-alert-row-pick" data-status={alert.status} data-selected={selected || undefined}>
      <input
        type="checkbox"
        className="cv-alert-pick"
        aria-label={"选择「" + (alert.title || alert.id) + "」"}
        checked={selected}
        onChange={(e) => onSelect(e.target.checked)}
      />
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

const FILTER_NAMES = ["tab", "project", "severity", "q"] as const;

/** The head check box: all shown rows, none, or some (drawn half-set). */
function PickAll({ shown, chosen, onChange }: { shown: number; chosen: number; onChange: (on: boolean) => void }) {
  const ref = useRef<HTMLInputElement>(null);
  const some = chosen > 0 && chosen < shown;
  useEffect(() => {
    if (ref.current) ref.current.indeterminate = some;
  }, [some]);
  return (
    <input
      ref={ref}
      type="checkbox"
      className="cv-alert-pick"
      aria-label="全选"
      checked={shown > 0 && chosen === shown}
      disabled={shown === 0}
      onChange={(e) => onChange(e.target.checked)}
    />
  );
}

export function AlertCenter() {
  const [filters, setFilter] = useAddressFilters(FILTER_NAMES);
  const tab: AlertTab = ALERT_FILTERS.some((f) => f.tab === filters.tab) ? (filters.tab as AlertTab) : "open";
  const filter = filterOfTab(tab);
  const alerts = useQuery(alertsQuery(filter));
  // The project names come second: on a big installation their answer is the larger one.
  const overview = useQuery({ ...overviewQuery(), enabled: alerts.data !== undefined || alerts.isError });
  const names = projectNames(overview.data);
  const { pending, run } = useAlertChanges();
  const list = asList<Alert>(alerts.data);
  const shown = filterAlerts(list, filters);
  // Selection lives here, above the rows, and only counts rows that are shown.
  const [selected, setSelected] = useState<ReadonlySet<string>>(() => new Set());
  const [bulk, setBulk] = useState<AlertChange | null>(null);
  const chosen = shown.filter((a) => selected.has(a.id));

  const select = (id: string, on: boolean) =>
    setSelected((prev) => {
      const next = new Set(prev);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });
  const selectAll = (on: boolean) => setSelected(on ? new Set(shown.map((a) => a.id)) : new Set());
  const switchTab = (t: AlertTab) => {
    setSelected(new Set());
    setFilter("tab", t === "open" ? "" : t);
  };

  const runBulk = async (change: AlertChange) => {
    const targets = bulkTargets(chosen, change);
    if (targets.length === 0 || bulk) return;
    setBulk(change);
    try {
      const failed = await changeAlerts(targets, change);
      // What went through leaves the selection; failed ones (and those this change skipped) stay chosen.
      setSelected((prev) => new Set([...prev].filter((id) => failed.has(id) || !targets.some((a) => a.id === id))));
    } finally {
      setBulk(null);
    }
  };
  const ackable = bulkTargets(chosen, "ack").length;
  const closable = bulkTargets(chosen, "resolve").length;

  let body;
  if (alerts.isPending || (alerts.data !== undefined && !namesSettled(list.length, overview))) body = <Skeleton kind="list" />;
  else if (alerts.isError && alerts.data === undefined) body = null;
  else if (list.length === 0)
    body = (
      <div className="cv-card">
        <EmptyState icon={<BellRing size={22} />} title={emptyTitle(filter)} text={EMPTY_TEXT} />
      </div>
    );
  else if (shown.length === 0)
    body = (
      <div className="cv-card">
        <EmptyState icon={<BellRing size={22} />} title="没有匹配的告警" text="换个关键词，或清除项目和级别筛选。" />
      </div>
    );
  else
    body = (
      <div className="cv-card cv-alert-table">
        <div className="cv-alert-bulk" data-active={chosen.length > 0 || undefined}>
          <PickAll shown={shown.length} chosen={chosen.length} onChange={selectAll} />
          <span className="cv-alert-bulk-count">{chosen.length > 0 ? `已选 ${chosen.length} 条` : `共 ${shown.length} 条`}</span>
          {chosen.length > 0 ? (
            <span className="cv-alert-bulk-actions">
              <button type="button" className="cv-btn cv-btn-sm" disabled={!!bulk || ackable === 0} onClick={() => void runBulk("ack")}>
                确认所选
              </button>
              <button type="button" className="cv-btn cv-btn-sm" disabled={!!bulk || closable === 0} onClick={() => void runBulk("resolve")}>
                关闭所选
              </button>
            </span>
          ) : null}
        </div>
        <Windowed
          as="ul"
          spacer="li"
          className="cv-alert-list"
          aria-label="告警列表"
          items={shown}
          estimatePx={72}
          render={(a) => (
            <CenterRow
              key={a.id}
              alert={a}
              names={names}
              busy={pending.has(a.id) || (!!bulk && selected.has(a.id))}
              selected={selected.has(a.id)}
              onSelect={(on) => select(a.id, on)}
              onChange={(c) => void run(a.id, c)}
            />
          )}
        />
      </div>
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
        onChange={switchTab}
      />
      <div className="cv-filter-bar cv-alert-filters">
        <SearchField label="搜索告警" value={filters.q} onChange={(v) => setFilter("q", v)} />
        <ChoiceField label="项目" value={filters.project} choices={projectChoices(names, list, filters.project)} onChange={(v) => setFilter("project", v)} />
        <ChoiceField label="级别" value={filters.severity} choices={SEVERITY_CHOICES} onChange={(v) => setFilter("severity", v)} />
      </div>
      <QueryNotice query={alerts} />
      {body}
    </section>
  );
}

export default AlertCenter;
