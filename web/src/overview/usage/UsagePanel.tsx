// The overview's usage chart: heading with the range switch, then one of the bodies.
import { useCallback, useMemo, useState, type KeyboardEvent } from "react";
import { useQuery } from "@tanstack/react-query";
import { ChartNoAxesCombined } from "lucide-react";
import { curveWord } from "../../foundation/display/format";
import { normaliseRange } from "../../foundation/display/ranges";
import { Bar } from "../../foundation/display/skeleton";
import { errorMessage } from "../../foundation/display/errorLine";
import { relativeTime } from "../../foundation/display/time";
import { TimeChart } from "../../infrastructure/charts";
import { useSharedMemo } from "../../foundation/api/share";
import { DisplayCodeFrame } from "../../widgets/runtime/DisplayCodeFrame";
import type { ProjectSummary, WidgetRecord } from "../types";
import { byteUnitValue, isByteUnit, rangeOptionLabel, rangeOptions } from "./format";
import {
  NO_SELECTION,
  aggregateLines,
  bucketTotals,
  chooseBody,
  drawnLines,
  groupBreakdown,
  highlightOf,
  projectLines,
  readBreakdown,
  readLayout,
  readSeries,
  shownTotal,
  singleLineLabel,
  styleLines,
  toggleProject,
  type Breakdown,
  type Layout,
  type ProjectGroup,
  type ProjectLine,
  type Selection,
  type UsageSeries,
} from "./model";
import { usageRangeQuery } from "./queries";
import { RankingList } from "./RankingList";
import { StackedBars } from "./StackedBars";
import "./usage.css";

export type UsagePanelProps = { widget: WidgetRecord; projects: readonly ProjectSummary[] };

type Data = Record<string, any>;

const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);

function UsageSkeleton({ bars }: { bars: boolean }) {
  return (
    <div className="cv-skeleton cv-usage-skeleton" role="status" aria-busy="true" aria-label="正在加载用量趋势">
      <Bar w="34%" h={14} />
      {bars ? (
        <div className="cv-usage-skeleton-bars">
          {Array.from({ length: 18 }, (_, i) => (
            <Bar key={i} h={`${30 + ((i * 37) % 60)}%`} r={4} />
          ))}
        </div>
      ) : (
        <Bar h={190} r={12} />
      )}
      <Bar w="60%" h={12} />
    </div>
  );
}

export function UsagePanel({ widget, projects }: UsagePanelProps) {
  const config = (widget.config ?? {}) as Data;
  const own = normaliseRange(config.range);
  const [range, setRange] = useState<string>(own);
  const [selection, setSelection] = useState<Selection>(NO_SELECTION);
  const onSelection = useCallback((update: (s: Selection) => Selection) => setSelection(update), []);

  const other = range !== own;
  const query = useQuery({ ...usageRangeQuery(widget.id ?? "", range), enabled: other });
  const data: Data | undefined = other ? (query.data as Data | undefined) : ((widget.data ?? undefined) as Data | undefined);
  const loading = other && query.data === undefined && !query.isError;
  const failed = other && query.data === undefined && query.isError;

  const layout = readLayout(config);
  const code = typeof config.view?.code === "string" && config.view.code.trim() !== "";
  // A refetch moves the window's end on; what it did not change keeps its identity, so the bars, lines and
  // ranking drawn from it are not drawn again.
  const breakdown = useSharedMemo(() => readBreakdown(data), [data]);
  const series = useSharedMemo(() => readSeries(data), [data]);
  const groups = useSharedMemo(() => (breakdown ? groupBreakdown(breakdown, projects) : []), [breakdown, projects]);
  const body = chooseBody({ data, code, layout, groups: groups.length, loading });

  const pickRange = (r: string) => {
    setRange(r);
    // A new range is a new plot: buckets and previews do not carry over.
    setSelection((s) => ({ ...NO_SELECTION, chosen: s.chosen }));
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Escape" && selection.chosen !== null) setSelection((s) => ({ ...s, chosen: null }));
  };

  return (
    <div className="cv-ov-chart cv-usage" onKeyDown={onKeyDown}>
      <header className="cv-ov-panel-head">
        <h2>
          <ChartNoAxesCombined size={16} aria-hidden="true" />
          {widget.title}
          {layout && data?.usageCurve ? <span className="cv-ov-sub">{curveWord(data.usageCurve, num(data.usageBucketMinutes))}</span> : null}
        </h2>
        <div className="cv-seg cv-usage-ranges" role="group" aria-label="用量时间范围">
          {rangeOptions(own).map((r) => (
            <button key={r} type="button" aria-pressed={r === range} onClick={() => pickRange(r)}>
              {rangeOptionLabel(r)}
            </button>
          ))}
        </div>
      </header>
      {body === "custom" ? (
        <div className="cv-usage-custom" style={{ height: num(config.view?.height) ?? 213 }}>
          <DisplayCodeFrame code={config.view.code} data={data} title={widget.title ?? ""} unit={config.unit ?? ""} height={num(config.view?.height)} />
        </div>
      ) : body === "projects" && breakdown ? (
        <ProjectUsage
          key={range}
          layout={layout}
          config={config}
          data={data!}
          breakdown={breakdown}
          groups={groups}
          series={series}
          selection={selection}
          onSelection={onSelection}
        />
      ) : body === "bars" && breakdown ? (
        <PlainBars key={range} config={config} data={data} breakdown={breakdown} groups={groups} series={series} selection={selection} onSelection={onSelection} />
      ) : body === "skeleton" ? (
        <UsageSkeleton bars={layout !== "projects"} />
      ) : (
        <div className="cv-ov-chart-empty cv-usage-empty">
          {failed ? (
            <div>
              <span>用量加载失败 </span>
              <button type="button" className="cv-btn cv-btn-sm" onClick={() => void query.refetch()}>
                重试
              </button>
              <div className="cv-usage-error cv-muted">{errorMessage(query.error)}</div>
            </div>
          ) : (
            "该时段暂无用量记录"
          )}
        </div>
      )}
    </div>
  );
}

type BodyProps = {
  config: Data;
  breakdown: Breakdown;
  groups: ProjectGroup[];
  series: UsageSeries[];
  selection: Selection;
  onSelection: (update: (s: Selection) => Selection) => void;
};

/** Body 3: the stacked bars with one line of all series. */
function PlainBars({ config, data, breakdown, groups, series, selection, onSelection }: BodyProps & { data: Data | undefined }) {
  const unit = String(config.unit ?? "");
  const line = useMemo<ProjectLine[]>(() => {
    const points = aggregateLines(series, breakdown.from, breakdown.to, num(data?.usageBucketMinutes));
    return points.length ? [{ project: "", label: "", color: "var(--s1)", points }] : [];
  }, [series, breakdown, data?.usageBucketMinutes]);
  const plain = { ...selection, chosen: null, preview: null };
  return (
    <>
      <StackedBars
        breakdown={breakdown}
        groups={groups}
        unit={unit}
        height={num(config.view?.height) ?? 213}
        lines={line}
        lineLabel={singleLineLabel(data, series)}
        fill={config.kind !== "line"}
        linked={false}
        selection={plain}
        onSelection={onSelection}
      />
      <RankingList
        groups={groups}
        bucket={selection.selected}
        total={shownTotal(bucketTotals(groups, breakdown.n), selection.selected)}
        unit={unit}
        linked={false}
        selection={plain}
        onSelection={onSelection}
      />
    </>
  );
}

/** Body 2: per-project lines with a legend, over the stacked bars or as a time chart. */
function ProjectUsage({ layout, config, data, breakdown, groups: rawGroups, series, selection, onSelection }: BodyProps & { layout: Layout; data: Data }) {
  const unit = String(config.unit ?? "");
  const bucketMinutes = num(data.usageBucketMinutes);
  const overlay = layout === "projectOverlay";
  const from = overlay ? breakdown.from : (num(data.from) ?? breakdown.from);
  const to = overlay ? breakdown.to : (num(data.to) ?? breakdown.to);
  const { lines, groups } = useSharedMemo(
    () => styleLines(projectLines(series, from, to, bucketMinutes), rawGroups, layout),
    [series, from, to, bucketMinutes, rawGroups, layout],
  );
  const drawn = useMemo(() => drawnLines(lines, selection.chosen), [lines, selection.chosen]);
  const highlight = highlightOf(selection);
  const groupTotal = groups.reduce<number | null>((a, g) => (g.total === null ? a : (a ?? 0) + g.total), null);
  const height = num(config.view?.height) ?? 213;

  const legend = (
    <div className="cv-usage-legend" role="group" aria-label="选择项目联动查看趋势和排行，再次选择恢复全部">
      {lines.map((l) => {
        const chosen = selection.chosen === l.project;
        return (
          <button
            key={l.project}
            type="button"
            aria-pressed={chosen}
            title={chosen ? "显示全部项目" : "选择 " + l.label}
            data-faded={(highlight !== null && highlight !== l.project) || undefined}
            onClick={() => onSelection((s) => toggleProject(s, l.project))}
            onPointerEnter={(e) => e.pointerType === "mouse" && onSelection((s) => ({ ...s, preview: l.project }))}
            onPointerLeave={(e) => e.pointerType === "mouse" && onSelection((s) => (s.preview === l.project ? { ...s, preview: null } : s))}
          >
            <i className="cv-usage-swatch" style={{ background: l.color }} />
            {l.label}
          </button>
        );
      })}
    </div>
  );

  if (overlay) {
    return (
      <>
        {legend}
        <StackedBars
          breakdown={breakdown}
          groups={groups}
          unit={unit}
          height={height}
          lines={drawn}
          fill={config.kind !== "line"}
          linked
          selection={selection}
          onSelection={onSelection}
        />
        <RankingList
          groups={groups}
          bucket={selection.selected}
          total={shownTotal(bucketTotals(groups, breakdown.n), selection.selected)}
          unit={unit}
          linked
          selection={selection}
          onSelection={onSelection}
        />
      </>
    );
  }

  const byteFormat = isByteUnit(unit) ? (v: number) => byteUnitValue(v, unit) : undefined;
  return (
    <>
      {legend}
      <TimeChart
        series={drawn.map((l) => ({ label: l.label, color: l.color, points: l.points, counter: l.counter }))}
        kind={config.kind === "line" ? "line" : "area"}
        unit={unit}
        decimals={num(config.decimals)}
        height={height}
        from={num(data.from)}
        to={num(data.to)}
        showLegend={false}
        showAxisUnit
        asOf
        formatValue={byteFormat}
        bucketMinutes={bucketMinutes}
      />
      <div className="cv-usage-caption cv-muted">
        时段内新增用量
        {breakdown.updatedAt > 0 ? <span>{" · " + relativeTime(breakdown.updatedAt) + "更新"}</span> : null}
      </div>
      <RankingList groups={groups} bucket={null} total={groupTotal} unit={unit} linked selection={selection} onSelection={onSelection} />
    </>
  );
}
