import { memo, useState } from "react";
import { Link } from "react-router";
import { ArrowUpRight, ChevronDown } from "lucide-react";
import { StatusLamp } from "../foundation/display/status";
import { dialTicks, healthFacts, healthKey, sameLevels } from "./rules";
import type { Kpi, ProjectSummary } from "./types";

const R_OUT = 56;
const R_IN = 46;

function Dial({ projects, total }: { projects: readonly ProjectSummary[]; total: number }) {
  const ticks = dialTicks(projects.map((p) => p.status));
  return (
    <div className="cv-dial">
      <svg viewBox="-64 -64 128 128" aria-hidden="true">
        {ticks.map((level, f) => {
          const a = (f / 60) * 2 * Math.PI;
          const sin = Math.sin(a);
          const cos = -Math.cos(a);
          return (
            <line
              key={f}
              x1={R_IN * sin}
              y1={R_IN * cos}
              x2={R_OUT * sin}
              y2={R_OUT * cos}
              className="cv-dial-tick"
              data-level={level ?? "none"}
            />
          );
        })}
      </svg>
      <div className="cv-dial-centre">
        <strong className="cv-num">{total}</strong>
        <span>项目总数</span>
      </div>
    </div>
  );
}

type HealthSummaryProps = { kpi: Kpi | undefined; projects: readonly ProjectSummary[] };

// It reads only the projects' levels and the numbers.
export const HealthSummary = memo(function HealthSummary({ kpi, projects }: HealthSummaryProps) {
  // Narrow screens start folded; wide ones ignore the fold.
  const [folded, setFolded] = useState(true);
  const key = healthKey(kpi);
  const total = typeof kpi?.projects === "number" ? kpi.projects : projects.length;
  return (
    <section className="cv-card cv-ov-health" data-folded={folded}>
      <button type="button" className="cv-ov-health-toggle" aria-label="项目概况" aria-expanded={!folded} onClick={() => setFolded((f) => !f)}>
        {key.map((k) => (
          <span key={k.level} className="cv-ov-key-item">
            <StatusLamp status={k.level} />
            {k.word} <b className="cv-num">{k.count}</b>
          </span>
        ))}
        <span className="cv-ov-health-fold">
          {folded ? "概况" : "收起"}
          <ChevronDown size={14} aria-hidden="true" />
        </span>
      </button>
      <div className="cv-ov-health-body">
        <header className="cv-ov-panel-head">
          <h2>项目概况</h2>
          <Link to="/health" className="cv-ov-link">
            系统健康总览 <ArrowUpRight size={14} aria-hidden="true" />
          </Link>
        </header>
        <div className="cv-ov-health-main">
          <Dial projects={projects} total={total} />
          <ul className="cv-ov-key">
            {key.map((k) => (
              <li key={k.level}>
                <StatusLamp status={k.level} />
                <span>{k.word}</span>
                <b className="cv-num">{k.count}</b>
              </li>
            ))}
          </ul>
        </div>
        <div className="cv-ov-facts">
          {healthFacts(kpi).map((f) => (
            <Link key={f.label} to={f.to} className="cv-ov-fact">
              <span>{f.label}</span>
              <b className="cv-num" style={f.alarm ? { color: "var(--down)" } : undefined}>
                {f.value}
              </b>
            </Link>
          ))}
        </div>
        <Link to="/health" className="cv-ov-link cv-ov-health-narrow">
          系统健康总览 <ArrowUpRight size={14} aria-hidden="true" />
        </Link>
      </div>
    </section>
  );
}, (a, b) => a.kpi === b.kpi && sameLevels(a.projects, b.projects));
