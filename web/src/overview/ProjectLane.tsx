import { Fragment, type CSSProperties } from "react";
import { Link } from "react-router";
import { ChevronRight, Siren } from "lucide-react";
import { StatusLamp } from "../foundation/display/status";
import { relativeTime } from "../foundation/display/time";
import { laneChain } from "./chain";
import { CompactTile } from "./CompactTile";
import { KindIcon } from "./icons";
import { asLevel, sidePills } from "./rules";
import { tileColor } from "./tiles";
import type { ProjectSummary } from "./types";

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

export function ProjectLane({ summary, index }: { summary: ProjectSummary; index: number }) {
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
          {last ? `${relativeTime(last.at)} · ${last.text ?? ""}` : `${(summary.collectors ?? []).length} 个采集器`}
        </div>
        <Link to={href} className="cv-btn cv-btn-sm cv-lane-go" aria-label={"进入 " + p.name}>
          详情 <ChevronRight size={14} aria-hidden="true" />
        </Link>
      </div>
    </article>
  );
}
