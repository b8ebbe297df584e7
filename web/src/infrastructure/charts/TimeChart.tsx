import {
  useCallback,
  useEffect,
  useId,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type PointerEvent as ReactPointerEvent,
} from "react";
import { flushSync } from "react-dom";
import {
  hoverTimeAt,
  layoutChart,
  sampleAt,
  snapTimes,
  stepTime,
  tooltipHead,
  tooltipLeft,
  touchMove,
} from "./chartLayout";
import { smallValue } from "./format";
import type { ChartSeries, SeriesKind } from "./types";
import { svgId, useElementWidth } from "./useWidth";
import "./charts.css";

export type TimeChartProps = {
  series: ChartSeries[];
  kind?: SeriesKind;
  unit?: string;
  decimals?: number;
  height?: number;
  from?: number;
  to?: number;
  timeLabel?: (t: number) => string;
  tooltipTime?: (t: number) => string;
  showAxisUnit?: boolean;
  formatValue?: (v: number) => string;
  showLegend?: boolean;
  /** Hover values are the latest sample not after the hovered time. */
  asOf?: boolean;
  bucketMinutes?: number;
  /** Fixed width instead of following the container. */
  width?: number;
  className?: string;
};

type Hover = { t: number; context: string };

export function TimeChart(props: TimeChartProps) {
  const {
    series,
    kind = "area",
    unit = "",
    decimals,
    from,
    to,
    timeLabel,
    tooltipTime,
    showAxisUnit,
    formatValue,
    showLegend = true,
    asOf = false,
    bucketMinutes,
  } = props;
  const [setBox, width] = useElementWidth(props.width);
  const box = useRef<HTMLDivElement | null>(null);
  const uid = useId();
  const wanted = props.height ?? 190;
  const height = width < 480 ? Math.min(148, wanted) : wanted;

  const model = useMemo(
    () => layoutChart({ series, kind, unit, height, width, from, to, timeLabel, showAxisUnit, formatValue }),
    [series, kind, unit, height, width, from, to, timeLabel, showAxisUnit, formatValue],
  );

  // The hover belongs to the layout it was made in; a new width, span, bucket or unit drops it.
  const spanMinutes = from !== undefined && to !== undefined ? Math.round((to - from) / 60) : "";
  const context = `${width}|${spanMinutes}|${bucketMinutes ?? ""}|${unit}`;
  const [hoverState, setHoverState] = useState<Hover | null>(null);
  const hover = hoverState && hoverState.context === context && model ? hoverState.t : null;
  const touch = useRef<{ x: number; y: number; scrolling: boolean } | null>(null);

  const hovering = hover !== null;
  useEffect(() => {
    if (!hovering) return;
    const outside = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setHoverState(null);
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [hovering]);

  type AnyPointer = Pick<PointerEvent, "clientX" | "clientY" | "pointerType"> & { currentTarget: EventTarget | null };
  const pointerX = (e: AnyPointer) => e.clientX - (e.currentTarget as Element).getBoundingClientRect().left;
  const hoverAt = (e: AnyPointer) => {
    if (!model) return;
    const t = hoverTimeAt(model, pointerX(e), { asOf, bucketMinutes, customTimeLabel: !!timeLabel });
    // Committed within the event, so the crosshair shows in the next frame rather than after
    // a scheduler hop.
    flushSync(() => setHoverState((prev) => (t === null ? null : prev && prev.t === t && prev.context === context ? prev : { t, context })));
  };
  const onMove = (e: PointerEvent) => {
    if (e.pointerType !== "touch") return hoverAt(e);
    const start = touch.current;
    if (!start || start.scrolling) return;
    const intent = touchMove(e.clientX - start.x, e.clientY - start.y);
    if (intent === "scroll") start.scrolling = true;
    else if (intent === "scrub") hoverAt(e);
  };
  // Moves arrive as often as the pointer reports them: a plain listener skips building a
  // synthetic event for each.
  const moveRef = useRef(onMove);
  moveRef.current = onMove;
  const [plotEl, setPlotEl] = useState<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!plotEl) return;
    const move = (e: PointerEvent) => moveRef.current(e);
    plotEl.addEventListener("pointermove", move);
    return () => plotEl.removeEventListener("pointermove", move);
  }, [plotEl]);

  const handlers = {
    onPointerDown: (e: ReactPointerEvent) => {
      if (e.pointerType === "touch") touch.current = { x: e.clientX, y: e.clientY, scrolling: false };
    },
    onPointerUp: (e: ReactPointerEvent) => {
      if (e.pointerType !== "touch") return;
      const start = touch.current;
      touch.current = null;
      if (start && !start.scrolling) hoverAt(e);
    },
    onPointerCancel: () => {
      touch.current = null;
    },
    // Touch pointers "leave" right after lifting; only a mouse leaving clears the hover.
    onPointerLeave: (e: ReactPointerEvent) => {
      if (e.pointerType !== "touch") setHoverState(null);
    },
    onBlur: () => setHoverState(null),
    onKeyDown: (e: KeyboardEvent<HTMLDivElement>) => {
      if (!model) return;
      if (e.key === "Escape") return setHoverState(null);
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      e.preventDefault();
      const t = stepTime(snapTimes(model, { asOf, bucketMinutes }), hover, e.key === "ArrowLeft" ? -1 : 1);
      setHoverState(t === null ? null : { t, context });
    },
  };

  // Stable, so a re-render does not detach and attach it (each of which sets state).
  const ref = useCallback(
    (el: HTMLDivElement | null) => {
      box.current = el;
      setBox(el);
    },
    [setBox],
  );

  // Grid, axes, areas, lines and the legend do not change with the hover; as memoised elements they are
  // skipped when only the pointer moves.
  const layers = useMemo(() => {
    if (!model) return null;
    const { plot } = model;
    return {
      under: (
        <>
          <defs>
            {model.series
              .filter((s) => s.area)
              .map((s) => (
                <linearGradient key={s.index} id={svgId(uid, s.index)} x1="0" y1="0" x2="0" y2="1">
                  <stop offset="0" style={{ stopColor: s.color, stopOpacity: model.fillOpacity }} />
                  <stop offset="1" style={{ stopColor: s.color, stopOpacity: 0 }} />
                </linearGradient>
              ))}
          </defs>
          <g className="cv-tc-grid">
            {model.ticks.map((tk, i) => (
              <line
                key={tk.value}
                x1={plot.left}
                x2={plot.right}
                y1={tk.y}
                y2={tk.y}
                strokeDasharray={i === 0 ? undefined : "2 4"}
              />
            ))}
          </g>
          <g className="cv-tc-axis">
            {model.ticks.map((tk) => (
              <text key={tk.value} x={plot.left - 8} y={tk.y} textAnchor="end" dominantBaseline="middle">
                {tk.label}
              </text>
            ))}
            {model.timeLabels.map((l, i) => (
              <text key={i} x={l.x} y={plot.bottom + 15} textAnchor={l.anchor}>
                {l.text}
              </text>
            ))}
          </g>
          {model.series.map((s) =>
            s.area ? <path key={"a" + s.index} d={s.area} style={{ fill: `url(#${svgId(uid, s.index)})` }} /> : null,
          )}
        </>
      ),
      legend: (
        <div className="cv-tc-legend">
          {model.series.map((s) => (
            <span key={s.index} className="cv-tc-legend-item">
              <i className="cv-swatch" style={{ background: s.color }} />
              {s.label}
            </span>
          ))}
        </div>
      ),
      lines: (
        <>
          {model.series.map((s) =>
            s.line ? <path key={"l" + s.index} className="cv-tc-line" d={s.line} style={{ stroke: s.color }} /> : null,
          )}
        </>
      ),
    };
  }, [model, uid]);

  if (!model) {
    return (
      <div ref={ref} className={"cv-tc" + (props.className ? " " + props.className : "")}>
        <div className="cv-tc-empty" style={{ height }}>
          {width >= 40 ? "暂无数据 · 等待首次采集" : null}
        </div>
      </div>
    );
  }

  const { plot } = model;
  const several = model.series.length > 1;
  const valueText = (v: number) => (formatValue ? formatValue(v) : smallValue(v, decimals) + (unit ? " " + unit : ""));
  const hx = hover !== null ? model.x(hover) : 0;
  const rule = { asOf, bucketMinutes };
  const hovered =
    hover === null ? null : model.series.map((s) => ({ s, sample: sampleAt(s, hover, rule) }));

  return (
    <div ref={ref} className={"cv-tc" + (props.className ? " " + props.className : "")}>
      {model.oneSampleEach ? <div className="cv-tc-note">首个采样点 · 下次采集后显示趋势线</div> : null}
      {several && showLegend ? layers?.legend : null}
      <div className="cv-tc-plot" tabIndex={0} ref={setPlotEl} {...handlers}>
        <svg
          width={width}
          height={height}
          viewBox={`0 0 ${width} ${height}`}
          role="img"
          aria-label={model.series.map((s) => s.label).join("、")}
        >
          {layers?.under}
          {model.series.map((s) =>
            s.bars ? (
              <g key={"b" + s.index} style={{ fill: s.color }}>
                {s.bars.map((b) => (
                  <rect
                    key={b.t}
                    x={b.x}
                    y={b.y}
                    width={b.w}
                    height={b.h}
                    opacity={hover !== null && b.t !== hover ? 0.5 : 0.94}
                  />
                ))}
              </g>
            ) : null,
          )}
          {layers?.lines}
          {hover === null
            ? model.series.map((s) =>
                s.end ? <circle key={"e" + s.index} cx={s.end.x} cy={s.end.y} r={3.7} style={{ fill: s.color }} /> : null,
              )
            : null}
        </svg>
        {hovered ? (
          // Its own layer: a pointer move repaints the crosshair, not the lines under it.
          <svg className="cv-tc-hover" width={width} height={height} viewBox={`0 0 ${width} ${height}`} aria-hidden="true">
            <g transform={`translate(${hx} 0)`}>
              <line x1={0} x2={0} y1={plot.top} y2={plot.bottom} />
              {hovered.map(({ s, sample }) =>
                s.kind !== "bar" && sample ? (
                  <circle key={s.index} cx={0} cy={model.y(sample.v)} r={4} style={{ fill: s.color }} />
                ) : null,
              )}
            </g>
          </svg>
        ) : null}
        {hovered && hover !== null ? (
          <div className="cv-tc-tip" role="tooltip" style={{ left: tooltipLeft(hx, width), top: several ? 28 : 4 }}>
            <div className="cv-tc-tip-head">
              {tooltipHead(hover, { tooltipTime, bucketMinutes }, Date.now() / 1000)}
            </div>
            {hovered.map(({ s, sample }) => (
              <div key={s.index} className="cv-tc-tip-row">
                <i className="cv-swatch" style={{ background: s.color }} />
                <span className="cv-tc-tip-label">{s.label}</span>
                <b>{sample ? valueText(sample.v) : "—"}</b>
              </div>
            ))}
          </div>
        ) : null}
      </div>
    </div>
  );
}
