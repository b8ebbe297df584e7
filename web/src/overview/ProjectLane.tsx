import { Fragment, memo, type CSSProperties } from "react";
import { Link } from "react-router";
import { ChevronRight, Siren } from "lucide-react";
import { StatusLamp } from "../foundation/display/status";
import { RelativeTime } from "../foundation/display/relative";
import { laneChain } from "./chain";
import { CompactTile } from "./CompactTile";
import { KindIcon } from "./icons";
import { asLevel, sidePills } from "./rules";
import { tileColor } from "./tiles";
import type { ProjectSummary, WidgetRecord } from "./types";

const FADE_STEP_MS = 45;
const FADE_CAP = 10;

export const projectHref = (id: string) => "/projects/" + encodeURIComponent(id);

function Chain({ summary }: { summary: ProjectSummary }) {
  const chain = laneChain(summary.resources, summary.collectors);
  if (!chain.nodes.length) return <div className="cv-lane-chain cv-muted">未关联资源</div>;
  return (
    <div className="cv-lane-chain">
      {chain.nodes.map((n, i) => {
        const node = (
          <span className="cv-lane-node" title={n.tooltip}>
            {n.state ? <StatusLamp status={n.state} /> : <KindIcon kind={n.kind} />}
            <span>{n.label}</span>
          </span>
        );
        if (i === 0) return <Fragment key={n.id}>{node}</Fragment>;
        // The arrow wraps with the node it points to, so no line ends in an arrow.
        return (
          <span key={n.id} className="cv-lane-step">
            <span className="cv-lane-arrow" aria-hidden="true">
              →
            </span>
            {node}
          </span>
        );
      })}
      {chain.more > 0 ? <span className="cv-lane-more">+{chain.more}</span> : null}
    </div>
  );
}

function Lane({ summary, index }: { summary: ProjectSummary; index: number }) {
  const p = summary.project;
  const href = projectHref(p.id);
  const level = asLevel(summary.status);
  const pinned = summary.pinnedData ?? [];
  const last = summary.lastActivity;
  return (
    <article
      className="cv-lane"
      data-level={level}
      style={{ animationDelay: `${Math.min(index, FADE_CAP) * FADE_STEP_MS}ms` } as CSSProperties}
    >
      <Link to={href} className="cv-lane-id">
        <div className="cv-lane-name">
          <StatusLamp status={level} large />
          <h3>{p.name}</h3>
        </div>
        <Chain summary={summary} />
        {p.description ? (
          <div className="cv-lane-desc" title={p.description}>
            {p.description}
          </div>
        ) : null}
      </Link>

      <div className="cv-lane-metrics">
        {pinned.length ? (
          pinned.map((w, i) => <CompactTile key={w.id ?? i} widget={w} to={href} color={tileColor(i)} />)
        ) : (
          <Link to={href} className="cv-lane-nopin">
            还没有置顶指标 · 在项目里让 Agent 把关键数字置顶到这里
          </Link>
        )}
      </div>

      <div className="cv-lane-side">
        <div className="cv-lane-pills">
          {sidePills(summary).map((pill) => (
            <span key={pill.kind} className="cv-pill" data-level={pill.level}>
              {pill.kind === "alerts" ? <Siren size={12} aria-hidden="true" /> : pill.kind === "level" ? <StatusLamp status={pill.level} /> : null}
              {pill.text}
            </span>
          ))}
        </div>
        <div className="cv-lane-last" title={last?.text}>
          {last ? (
            <>
              <RelativeTime at={last.at} /> · {last.text ?? ""}
            </>
          ) : (
            `${(summary.collectors ?? []).length} 个采集器`
          )}
        </div>
        <Link to={href} className="cv-btn cv-btn-sm cv-lane-go" aria-label={"进入 " + p.name}>
          详情 <ChevronRight size={14} aria-hidden="true" />
        </Link>
      </div>
    </article>
  );
}

// Every refetch brings each pinned reading with a new time of reading, which a tile does not show. The
// cache keeps unchanged parts of an answer as the same objects, so a lane whose shown parts are all the
// same objects is not drawn again; its relative time moves with the shared clock.
const sameExcept = (a: Record<string, unknown>, b: Record<string, unknown>, skip: string) => {
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((k) => k === skip || (k in b && a[k] === b[k]));
};
const sameTile = (a: WidgetRecord, b: WidgetRecord) =>
  a === b ||
  // Display code may show anything of its data.
  (!a.config?.view?.miniCode &&
    sameExcept(a, b, "data") &&
    (a.data === b.data || (!!a.data && !!b.data && sameExcept(a.data, b.data, "at"))));
const sameLane = (a: { summary: ProjectSummary; index: number }, b: { summary: ProjectSummary; index: number }) => {
  if (a.index !== b.index) return false;
  if (a.summary === b.summary) return true;
  if (!sameExcept(a.summary, b.summary, "pinnedData")) return false;
  const x = a.summary.pinnedData ?? [];
  const y = b.summary.pinnedData ?? [];
  return x.length === y.length && x.every((w, i) => sameTile(w, y[i]));
};

export const ProjectLane = memo(Lane, sameLane);
