// A project's "面板": the trend row with the featured and traffic charts, then the widget grid.
import { useMemo, type CSSProperties } from "react";
import { useLocation } from "react-router";
import { Bot, LayoutDashboard } from "lucide-react";
import { EmptyState } from "../foundation/display/empty";
import { normaliseRange } from "../foundation/display/ranges";
import { ArchitectureTrafficChart } from "../infrastructure/map";
import { BoardContext, type BoardInfo, type BoardProject } from "./board";
import { TRAFFIC_DELETE_QUESTION, boardLayout, trendSplit } from "./model";
import { WidgetCard } from "./WidgetCard";

export type ProjectBoardProps = {
  detail: BoardProject;
  /** The page's range; read from the address when absent. */
  range?: string;
  onAgent: () => void;
};

const EMPTY_TEXT =
  "面板由 Agent 根据你的需求生成：数值、趋势图、在线状态、任务进度，甚至自定义 React 组件。例如“给我看最近 24 小时访问人数和流量，后端容器内存，以及 skill 任务完成情况”。";

export function ProjectBoard({ detail, range, onAgent }: ProjectBoardProps) {
  const location = useLocation();
  const shownRange = normaliseRange(range ?? new URLSearchParams(location.search).get("range"));
  const projectId = detail.summary?.project?.id ?? "";
  const layout = useMemo(() => boardLayout(detail.board), [detail.board]);
  const info: BoardInfo = useMemo(() => ({ kind: "project", projectId, range: shownRange, detail }), [projectId, shownRange, detail]);

  const trafficShown = !!layout.traffic || layout.defaultTraffic;
  const trendRow = !!layout.featured || trafficShown;
  const split = trendSplit(layout.featured, layout.traffic);
  const single = !layout.featured || !trafficShown;
  const splitStyle = split ? ({ "--cv-trend-first": split.first, "--cv-trend-second": split.second } as CSSProperties) : undefined;
  const empty = !layout.traffic && !layout.featured && layout.grid.length === 0;

  return (
    <BoardContext.Provider value={info}>
      <div className="cv-board">
        {trendRow ? (
          <div className="cv-trend-row" data-split={split ? "" : undefined} data-single={single || undefined} style={splitStyle}>
            {layout.featured ? <WidgetCard widget={layout.featured} menu={["pin"]} className="cv-trend-first" /> : null}
            {layout.traffic ? (
              <WidgetCard
                widget={layout.traffic}
                menu={["delete"]}
                confirmDelete={TRAFFIC_DELETE_QUESTION}
                className={layout.featured ? "cv-trend-second" : "cv-trend-first"}
              />
            ) : layout.defaultTraffic ? (
              <div className={"cv-trend-default " + (layout.featured ? "cv-trend-second" : "cv-trend-first")}>
                <ArchitectureTrafficChart projectId={projectId} range={shownRange} topology={layout.topology} />
              </div>
            ) : null}
          </div>
        ) : null}
        {layout.grid.length ? (
          <div className="cv-widget-grid cv-widget-grid-project">
            {layout.grid.map((w, i) => (
              <WidgetCard key={w.id ?? i} widget={w} />
            ))}
          </div>
        ) : empty ? (
          <div className="cv-card">
            <EmptyState
              icon={<LayoutDashboard size={22} />}
              title="面板还是空的"
              text={EMPTY_TEXT}
              action={
                <button type="button" className="cv-btn cv-btn-primary" onClick={onAgent}>
                  <Bot size={16} aria-hidden="true" /> 让 Agent 搭面板
                </button>
              }
            />
          </div>
        ) : null}
      </div>
    </BoardContext.Provider>
  );
}
