// Projects ranked by usage, with their share and, for several sources, the sources unfolded.
import { memo, useState, type FocusEvent, type PointerEvent } from "react";
import { Link } from "react-router";
import { ArrowUpRight, ChevronDown } from "lucide-react";
import { byteUnitValue, shareText } from "./format";
import { FOLDED_ROWS, highlightOf, rankingRows, sourceValue, toggleProject, visibleRows, type ProjectGroup, type Selection, type Value } from "./model";

export type RankingListProps = {
  groups: readonly ProjectGroup[];
  /** The selected bucket, or null for the whole window. */
  bucket: number | null;
  total: Value;
  unit: string;
  /** Rows choose and preview the project. */
  linked: boolean;
  selection: Selection;
  onSelection: (update: (s: Selection) => Selection) => void;
};

const projectPath = (id: string) => "/projects/" + encodeURIComponent(id);

function focusVisible(e: FocusEvent<HTMLElement>): boolean {
  try {
    return e.currentTarget.matches(":focus-visible");
  } catch {
    return true;
  }
}

// Drawn again only when its groups, bucket or selection change, not on every refetch of the overview.
export const RankingList = memo(function RankingList(p: RankingListProps) {
  const { groups, bucket, total, unit, linked, selection, onSelection } = p;
  const [open, setOpen] = useState(false);
  const [unfolded, setUnfolded] = useState<ReadonlySet<string>>(new Set());
  const highlight = highlightOf(selection);
  const rows = visibleRows(rankingRows(groups, bucket), !open, highlight);

  const toggleUnfold = (id: string) =>
    setUnfolded((s) => {
      const next = new Set(s);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  const preview = (id: string | null) => onSelection((s) => (s.preview === id ? s : { ...s, preview: id }));
  const hoverProps = (id: string) =>
    linked
      ? {
          onPointerEnter: (e: PointerEvent) => e.pointerType === "mouse" && preview(id),
          onPointerLeave: (e: PointerEvent) => e.pointerType === "mouse" && preview(null),
          onFocus: (e: FocusEvent<HTMLElement>) => focusVisible(e) && preview(id),
          onBlur: () => preview(null),
        }
      : {};

  return (
    <div className="cv-usage-rank">
      <ol className="cv-usage-rank-list">
        {rows.map(({ group: g, value }) => {
          const several = g.sources.length > 1;
          const isOpen = unfolded.has(g.id);
          const body = (
            <>
              <i className="cv-usage-swatch" style={{ background: g.color }} />
              <span className="cv-usage-rank-name" title={g.name}>
                {g.name}
              </span>
              <b className="cv-usage-rank-value cv-num">{byteUnitValue(value, unit)}</b>
              <span className="cv-usage-rank-share cv-num">{shareText(value, total)}</span>
            </>
          );
          const chosen = selection.chosen === g.id;
          let main;
          if (linked) {
            main = (
              <button
                type="button"
                className="cv-usage-rank-main"
                aria-pressed={chosen}
                onClick={() => onSelection((s) => toggleProject(s, g.id))}
                {...hoverProps(g.id)}
              >
                {body}
              </button>
            );
          } else if (several) {
            main = (
              <button type="button" className="cv-usage-rank-main" aria-expanded={isOpen} title="来源明细" onClick={() => toggleUnfold(g.id)}>
                {body}
              </button>
            );
          } else {
            main = (
              <Link className="cv-usage-rank-main" to={projectPath(g.id)} aria-label={"打开 " + g.name}>
                {body}
              </Link>
            );
          }
          return (
            <li key={g.id} className="cv-usage-rank-row" data-highlight={highlight === g.id || undefined}>
              <div className="cv-usage-rank-line">
                {main}
                {linked ? (
                  several ? (
                    <button
                      type="button"
                      className="cv-icon-btn cv-usage-rank-act"
                      aria-expanded={isOpen}
                      aria-label="来源明细"
                      title="来源明细"
                      onClick={() => toggleUnfold(g.id)}
                    >
                      <ChevronDown size={14} aria-hidden="true" />
                    </button>
                  ) : (
                    <Link className="cv-icon-btn cv-usage-rank-act" to={projectPath(g.id)} aria-label={"打开 " + g.name} title={"打开 " + g.name}>
                      <ArrowUpRight size={14} aria-hidden="true" />
                    </Link>
                  )
                ) : null}
              </div>
              {several && isOpen ? (
                <ul className="cv-usage-rank-sources" aria-label="来源明细">
                  {g.sources.map((s, k) => {
                    const v = sourceValue(s, bucket);
                    return (
                      <li key={s.metric + k}>
                        <Link to={projectPath(s.project || g.id)}>
                          <span className="cv-usage-rank-name" title={s.label || s.metric}>
                            {s.label || s.metric}
                          </span>
                          <span className="cv-usage-rank-value cv-num">{byteUnitValue(v, unit)}</span>
                          <span className="cv-usage-rank-share cv-num">{shareText(v, total)}</span>
                        </Link>
                      </li>
                    );
                  })}
                </ul>
              ) : null}
            </li>
          );
        })}
      </ol>
      {groups.length > FOLDED_ROWS ? (
        <button type="button" className="cv-btn cv-btn-ghost cv-btn-sm cv-usage-rank-more" onClick={() => setOpen((o) => !o)}>
          {open ? "收起" : `查看全部 ${groups.length} 个项目`}
        </button>
      ) : null}
    </div>
  );
});
