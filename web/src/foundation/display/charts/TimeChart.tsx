import {
  useCallback,
  useEffect,
  useId,
  useMemo,
  useLayoutEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type CSSProperties,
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
import { valueStore, type ValueStore } from "../valueStore";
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
  /** Samples from this time on (Unix seconds) are still being counted: drawn dashed, marked "统计中". */
  openFrom?: number;
  /** Fixed width instead of following the container. */
  width?: number;
  className?: string;
};

type Hover = { t: number; context: string };

// The hovered time lives outside React state: a pointer move re-renders only the crosshair and
// the tooltip, while the chart body follows just whether (and, for bars, where) it is hovered.
type HoverStore = ValueStore<Hover | null>;
const hoverStore = (): HoverStore => valueStore<Hover | null>(null);

const hoverIn = (h: Hover | null, context: string) => (h && h.context === context ? h.t : null);

const ONE_SAMPLE_NOTE = "首个采样点 · 下次采集后显示趋势线";

// Any width past the narrow layout's: only the legend and notes of this layout are used.
const PLACEHOLDER_WIDTH = 480;

function Legend({ series }: { series: { index: number; color: string; label: string }[] }) {
  return (
    <div className="cv-tc-legend">
      {series.map((s) => (
        <span key={s.index} className="cv-tc-legend-item">
          <i className="cv-swatch" style={{ background: s.color }} />
          {s.label}
        </span>
      ))}
    </div>
  );
}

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
    openFrom,
  } = props;
  const [setBox, width] = useElementWidth(props.width);
  const box = useRef<HTMLDivElement | null>(null);
  const uid = useId();
  const wanted = props.height ?? 190;
  const height = width < 480 ? Math.min(148, wanted) : wanted;

  const model = useMemo(
    () => layoutChart({ series, kind, unit, height, width, from, to, timeLabel, showAxisUnit, formatValue, openFrom }),
    [series, kind, unit, height, width, from, to, timeLabel, showAxisUnit, formatValue, openFrom],
  );
  // Not measured yet (drawn ahead of the page's script, as on the connect screen): the legend
  // and the plot's room as they will be, so the real chart takes the same place.
  const unmeasured = width === 0 && props.width === undefined;
  const placeholder = useMemo(
    () =>
      unmeasured
        ? layoutChart({ series, kind, unit, height: wanted, width: PLACEHOLDER_WIDTH, from, to, timeLabel, showAxisUnit, formatValue, openFrom })
        : null,
    [unmeasured, series, kind, unit, wanted, from, to, timeLabel, showAxisUnit, formatValue, openFrom],
  );

  // The hover belongs to the layout it was made in; a new width, span, bucket or unit drops it.
  const spanMinutes = from !== undefined && to !== undefined ? Math.round((to - from) / 60) : "";
  const context = `${width}|${spanMinutes}|${bucketMinutes ?? ""}|${unit}`;
  const [store] = useState(hoverStore);
  const hasBars = !!model?.series.some((s) => s.bars);
  // null, or the hovered bar's time, or true when a line chart is hovered anywhere.
  const bodySnapshot = () => {
    const t = model ? hoverIn(store.get(), context) : null;
    return t === null ? null : hasBars ? t : true;
  };
  const bodyHover = useSyncExternalStore(store.subscribe, bodySnapshot, bodySnapshot);
  const hovering = bodyHover !== null;
  const hoveredBar = typeof bodyHover === "number" ? bodyHover : null;
  const touch = useRef<{ x: number; y: number; scrolling: boolean } | null>(null);

  useEffect(() => {
    if (!hovering) return;
    const outside = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) store.set(null);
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
    const prev = store.get();
    flushSync(() => store.set(t === null ? null : prev && prev.t === t && prev.context === context ? prev : { t, context }));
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
  // Bound as the plot is attached: holding the element in state would draw the chart once more.
  const plotListener = useRef<(() => void) | null>(null);
  const setPlotEl = useCallback((el: HTMLDivElement | null) => {
    plotListener.current?.();
    plotListener.current = null;
    if (!el) return;
    const move = (e: PointerEvent) => moveRef.current(e);
    el.addEventListener("pointermove", move);
    plotListener.current = () => el.removeEventListener("pointermove", move);
  }, []);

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
      if (e.pointerType !== "touch") store.set(null);
    },
    onBlur: () => store.set(null),
    onKeyDown: (e: KeyboardEvent<HTMLDivElement>) => {
      if (!model) return;
      if (e.key === "Escape") return store.set(null);
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      e.preventDefault();
      const t = stepTime(snapTimes(model, { asOf, bucketMinutes }), hoverIn(store.get(), context), e.key === "ArrowLeft" ? -1 : 1);
      store.set(t === null ? null : { t, context });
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
      legend: <Legend series={model.series} />,
      lines: (
        <>
          {model.series.map((s) =>
            s.line ? <path key={"l" + s.index} className="cv-tc-line" d={s.line} style={{ stroke: s.color }} /> : null,
          )}
          {model.series.map((s) =>
            s.openLine ? (
              <path key={"o" + s.index} className="cv-tc-open" d={s.openLine} strokeDasharray="4 4" style={{ stroke: s.color }} />
            ) : null,
          )}
          {model.openX !== null ? (
            <text className="cv-tc-open-label" x={model.plot.right} y={model.plot.top + 10} textAnchor="end">
              统计中
            </text>
          ) : null}
        </>
      ),
    };
  }, [model, uid]);

  if (!model && placeholder) {
    return (
      <div
        ref={ref}
        className={"cv-tc cv-tc-unmeasured" + (props.className ? " " + props.className : "")}
        style={{ "--cv-tc-high": wanted + "px", "--cv-tc-low": Math.min(148, wanted) + "px" } as CSSProperties}
      >
        {placeholder.oneSampleEach ? <div className="cv-tc-note">{ONE_SAMPLE_NOTE}</div> : null}
        {placeholder.series.length > 1 && showLegend ? <Legend series={placeholder.series} /> : null}
        <div className="cv-tc-plot cv-tc-blank" />
      </div>
    );
  }

  if (!model) {
    return (
      <div ref={ref} className={"cv-tc" + (props.className ? " " + props.className : "")}>
        <div className="cv-tc-empty" style={{ height }}>
          {width >= 40 ? "暂无数据 · 等待首次采集" : null}
        </div>
      </div>
    );
  }

  const several = model.series.length > 1;
  const valueText = (v: number) => {
    if (formatValue) return formatValue(v);
    const text = smallValue(v, decimals);
    return unit && text !== "—" ? text + " " + unit : text;
  };

  return (
    <div ref={ref} className={"cv-tc" + (props.className ? " " + props.className : "")}>
      {model.oneSampleEach ? <div className="cv-tc-note">{ONE_SAMPLE_NOTE}</div> : null}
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
                    opacity={hoveredBar !== null && b.t !== hoveredBar ? 0.5 : 0.94}
                  />
                ))}
              </g>
            ) : null,
          )}
          {layers?.lines}
          {!hovering
            ? model.series.map((s) =>
                s.end ? <circle key={"e" + s.index} cx={s.end.x} cy={s.end.y} r={3.7} style={{ fill: s.color }} /> : null,
              )
            : null}
        </svg>
        <HoverLayer
          store={store}
          context={context}
          model={model}
          width={width}
          height={height}
          several={several}
          asOf={asOf}
          bucketMinutes={bucketMinutes}
          tooltipTime={tooltipTime}
          valueText={valueText}
        />
      </div>
    </div>
  );
}

// Changes the element's one text node in place rather than replacing it: the layout keeps
// its text object and only reshapes the new characters.
function setText(el: Element, text: string) {
  const node = el.firstChild;
  if (node && node.nodeType === Node.TEXT_NODE && !node.nextSibling) node.nodeValue = text;
  else el.textContent = text;
}

// Half the crosshair layer's width: room for a dot (radius 4) and its outline.
const CROSS_HALF = 6;

type HoverLayerProps = {
  store: HoverStore;
  context: string;
  model: NonNullable<ReturnType<typeof layoutChart>>;
  width: number;
  height: number;
  several: boolean;
  asOf: boolean;
  bucketMinutes?: number;
  tooltipTime?: (t: number) => string;
  valueText: (v: number) => string;
};

// React mounts the crosshair and the tooltip when the hover starts and draws their fixed parts;
// where they stand and what they read is written straight into the elements on every move, as
// a pointer reports dozens of moves a second. React never renders those values, so the two never
// disagree.
function HoverLayer(props: HoverLayerProps) {
  const { store, context, model, height, several } = props;
  const shown = () => hoverIn(store.get(), context) !== null;
  const hovering = useSyncExternalStore(store.subscribe, shown, shown);
  const layer = useRef<SVGSVGElement>(null);
  const dots = useRef<(SVGCircleElement | null)[]>([]);
  const tip = useRef<HTMLDivElement>(null);
  const head = useRef<HTMLDivElement>(null);
  const values = useRef<(HTMLElement | null)[]>([]);
  const latest = useRef(props);
  latest.current = props;

  useLayoutEffect(() => {
    if (!hovering) return;
    const paint = () => {
      const { model, context, width, asOf, bucketMinutes, tooltipTime, valueText } = latest.current;
      const t = hoverIn(store.get(), context);
      if (t === null) return;
      const hx = model.x(t);
      const rule = { asOf, bucketMinutes };
      if (layer.current) layer.current.style.transform = `translateX(${hx - CROSS_HALF}px)`;
      model.series.forEach((s, i) => {
        const sample = sampleAt(s, t, rule);
        const dot = dots.current[i];
        if (dot) {
          dot.style.display = sample ? "" : "none";
          if (sample) dot.setAttribute("cy", String(model.y(sample.v)));
        }
        const value = values.current[i];
        if (value) setText(value, sample ? valueText(sample.v) : "—");
      });
      if (head.current) setText(head.current, tooltipHead(t, { tooltipTime, bucketMinutes }, Date.now() / 1000));
      if (tip.current) tip.current.style.left = tooltipLeft(hx, width) + "px";
    };
    paint();
    return store.subscribe(paint);
  });

  if (!hovering) return null;
  const { plot } = model;
  return (
    <>
      {/* A narrow layer of its own that slides with the pointer: the lines under it are not repainted. */}
      <svg
        ref={layer}
        className="cv-tc-hover"
        width={CROSS_HALF * 2}
        height={height}
        viewBox={`${-CROSS_HALF} 0 ${CROSS_HALF * 2} ${height}`}
        aria-hidden="true"
      >
        <line x1={0} x2={0} y1={plot.top} y2={plot.bottom} />
        {model.series.map((s, i) =>
          s.kind !== "bar" ? (
            <circle key={s.index} ref={(el) => void (dots.current[i] = el)} cx={0} r={4} style={{ fill: s.color }} />
          ) : null,
        )}
      </svg>
      <div ref={tip} className="cv-tc-tip" role="tooltip" style={{ top: several ? 28 : 4 }}>
        <div ref={head} className="cv-tc-tip-head" />
        {model.series.map((s, i) => (
          <div key={s.index} className="cv-tc-tip-row">
            <i className="cv-swatch" style={{ background: s.color }} />
            <span className="cv-tc-tip-label">{s.label}</span>
            <b ref={(el) => void (values.current[i] = el)} />
          </div>
        ))}
      </div>
    </>
  );
}
