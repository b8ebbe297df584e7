// Bars stacked by project per bucket, with optional lines on a right-hand axis.
import { memo, useId, useMemo, type FocusEvent, type MouseEvent, type PointerEvent } from "react";
import { useSharedMemo } from "../../foundation/api/share";
import { X } from "lucide-react";
import { relativeTime } from "../../foundation/display/time";
import { thinToPixels } from "../../foundation/display/charts/chartLayout";
import { svgId, useElementWidth } from "../../foundation/display/charts/useWidth";
import { bucketDetail, bucketOrigin, bucketTick, byteUnitValue, niceStep, stepWord } from "./format";
import {
  bucketLeaders,
  bucketTotals,
  highlightOf,
  lineValueAt,
  pressBucket,
  shownBucket,
  shownTotal,
  smoothPath,
  timeLabelBuckets,
  type Breakdown,
  type ProjectGroup,
  type ProjectLine,
  type Selection,
} from "./model";

export type StackedBarsProps = {
  breakdown: Breakdown;
  groups: readonly ProjectGroup[];
  unit: string;
  height: number;
  /** The lines drawn (already narrowed to the chosen project). */
  lines: readonly ProjectLine[];
  lineLabel?: string;
  fill: boolean;
  /** Pressing a segment also chooses its project. */
  linked: boolean;
  selection: Selection;
  onSelection: (update: (s: Selection) => Selection) => void;
};

const FADED = 0.18;
const TOP = 8;
const BOTTOM = 22;

const axisWidth = (labels: string[]) => Math.max(38, Math.ceil(Math.max(0, ...labels.map((l) => l.length)) * 6.5) + 10);

export function StackedBars(p: StackedBarsProps) {
  const { breakdown: b, groups, unit, lines, selection, onSelection, linked } = p;
  const [setBox, width] = useElementWidth();
  const uid = useId();
  const n = b.n;
  const totals = useMemo(() => bucketTotals(groups, n), [groups, n]);
  const highlight = highlightOf(selection);
  const shown = shownBucket(selection);
  const selected = selection.selected;

  const E = niceStep(Math.max(0, ...totals.map((v) => v ?? 0)));
  const R = niceStep(Math.max(0, ...lines.flatMap((l) => l.points.map((pt) => pt.v))));
  const leftLabels = [0, 1, 2, 3, 4].map((k) => byteUnitValue(k * E, unit));
  const rightLabels = lines.length ? [0, 1, 2, 3, 4].map((k) => byteUnitValue(k * R, unit)) : [];
  const left = axisWidth(leftLabels);
  const right = lines.length ? axisWidth(rightLabels) : 8;
  const plotW = Math.max(0, width - left - right);
  const plotH = Math.max(20, p.height - TOP - BOTTOM);
  const bw = n ? plotW / n : 0;
  const barW = Math.min(48, Math.max(2, bw * 0.72));
  // Worked out on every draw (the last bucket's end follows the window's end), kept when they read the same.
  const labels = useSharedMemo(() => totals.map((t, i) => bucketDetail(b, i) + "，" + (t === null ? "暂无采样" : byteUnitValue(t, unit))), [totals, b, unit]);

  const empty = !lines.length && totals.every((v) => v === null);
  const total = shownTotal(totals, selected);
  const oneLine = lines.length === 1 ? lineValueAt(lines[0].points, b, shown) : null;

  const tip = selection.hovered !== null && selection.hovered !== selected ? selection.hovered : null;

  return (
    <div className="cv-usage-bars">
      <div className="cv-usage-head">
        <strong className="cv-usage-total cv-num" title="柱图合计，只计本窗口内可确认的增量">
          {byteUnitValue(total, unit)}
        </strong>
        {selected === null ? (
          <span className="cv-muted">{`${groups.length} 个项目 · ${stepWord(b.step)}`}</span>
        ) : (
          <button type="button" className="cv-usage-chip" onClick={() => onSelection((s) => ({ ...s, selected: null }))}>
            {bucketDetail(b, selected)}
            <X size={13} aria-hidden="true" />
            <span className="cv-visually-hidden">取消时段筛选</span>
          </button>
        )}
        {lines.length ? (
          <span className="cv-usage-linelabel" title="右轴 · 根据原始采样汇总，累计值可能包含接入前流量">
            {p.lineLabel ?? "左轴 · 新增用量　右轴 · 项目折线"}
            {oneLine ? <b className="cv-num">{" " + byteUnitValue(oneLine.v, unit)}</b> : null}
          </span>
        ) : null}
        {selected === null && b.updatedAt > 0 ? <span className="cv-muted cv-usage-updated">{relativeTime(b.updatedAt) + "更新"}</span> : null}
      </div>
      <div className="cv-usage-plot" ref={setBox} style={{ height: p.height }}>
        {empty ? (
          <div className="cv-usage-none cv-muted">暂无用量记录</div>
        ) : width > 0 ? (
          <>
            <svg className="cv-usage-grid" width={width} height={p.height} aria-hidden="true">
              {[0, 1, 2, 3, 4].map((k) => {
                const y = TOP + plotH - (k / 4) * plotH;
                return <line key={k} x1={left} x2={left + plotW} y1={y} y2={y} data-base={k === 0 || undefined} />;
              })}
            </svg>
            {leftLabels.map((l, k) => (
              <span key={"l" + k} className="cv-usage-axis cv-num" style={{ top: TOP + plotH - (k / 4) * plotH, left: 0, width: left - 8 }}>
                {l}
              </span>
            ))}
            {rightLabels.map((l, k) => (
              <span key={"r" + k} className="cv-usage-axis cv-usage-axis-right cv-num" style={{ top: TOP + plotH - (k / 4) * plotH, left: left + plotW + 6 }}>
                {l}
              </span>
            ))}
            <Columns
              totals={totals}
              groups={groups}
              labels={labels}
              left={left}
              bw={bw}
              barW={barW}
              plotH={plotH}
              scale={E}
              highlight={highlight}
              shown={shown}
              selected={selected}
              linked={linked}
              onSelection={onSelection}
            />
            {lines.length ? (
              <Lines
                lines={lines}
                uid={uid}
                width={width}
                height={p.height}
                left={left}
                plotW={plotW}
                plotH={plotH}
                from={b.from}
                step={b.step}
                n={n}
                scale={R}
                fill={p.fill}
                highlight={highlight}
                shown={shown}
              />
            ) : null}
            {timeLabelBuckets(n, width).map((i) => (
              <span
                key={"t" + i}
                className="cv-usage-time cv-num"
                style={{ left: Math.min(width - 22, Math.max(left + 14, left + (i + 0.5) * bw)), top: TOP + plotH + 5 }}
              >
                {bucketTick(b, i)}
              </span>
            ))}
            {tip !== null ? <BucketTip breakdown={b} groups={groups} bucket={tip} total={totals[tip] ?? null} unit={unit} x={left + (tip + 0.5) * bw} half={bw / 2} mid={left + plotW / 2} /> : null}
          </>
        ) : null}
      </div>
    </div>
  );
}

type ColumnsProps = {
  totals: readonly (number | null)[];
  groups: readonly ProjectGroup[];
  labels: readonly string[];
  left: number;
  bw: number;
  barW: number;
  plotH: number;
  /** The left axis' step. */
  scale: number;
  highlight: string | null;
  shown: number | null;
  selected: number | null;
  linked: boolean;
  onSelection: StackedBarsProps["onSelection"];
};

// The bars: drawn again only when what they show changes, not on every refetch of the overview.
const Columns = memo(function Columns(p: ColumnsProps) {
  const { groups, selected, shown, highlight, left, bw, barW, plotH, onSelection, linked } = p;
  const E = p.scale;
  const press = (i: number) => (e: MouseEvent<HTMLButtonElement>) => {
    const seg = (e.target as HTMLElement).closest?.("[data-project]");
    const project = seg && e.currentTarget.contains(seg) ? seg.getAttribute("data-project") : null;
    onSelection((s) => pressBucket(s, i, project, linked));
  };
  const enter = (i: number) => (e: PointerEvent<HTMLButtonElement>) => {
    if (e.pointerType !== "touch") onSelection((s) => ({ ...s, hovered: i }));
  };
  const focus = (i: number) => (e: FocusEvent<HTMLButtonElement>) => {
    let visible = true;
    try {
      visible = e.currentTarget.matches(":focus-visible");
    } catch {
      // Engines without :focus-visible treat every focus as visible.
    }
    if (visible) onSelection((s) => ({ ...s, hovered: i }));
  };
  const leave = (i: number) => () => onSelection((s) => (s.hovered === i ? { ...s, hovered: null } : s));

  return (
    <div className="cv-usage-columns" role="group" aria-label="柱形按项目堆叠，折线按右轴显示趋势，点击柱子查看时段明细">
      {p.totals.map((_t, i) => {
        let base = 0;
        return (
          <button
            key={i}
            type="button"
            className="cv-usage-col"
            aria-pressed={selected === i}
            aria-label={p.labels[i]}
            data-shown={shown === i || undefined}
            style={{ left: left + i * bw, width: bw, top: TOP, height: plotH }}
            onClick={press(i)}
            onPointerEnter={enter(i)}
            onPointerLeave={leave(i)}
            onFocus={focus(i)}
            onBlur={leave(i)}
          >
            {groups.map((g) => {
              const v = g.values[i];
              if (v === null || v === undefined || v <= 0) return null;
              const h = (v / (4 * E)) * plotH;
              const seg = (
                <span
                  key={g.id}
                  className="cv-usage-seg"
                  data-project={g.id}
                  style={{
                    bottom: base,
                    height: h,
                    width: barW,
                    background: g.color,
                    opacity: highlight !== null && highlight !== g.id ? FADED : undefined,
                  }}
                />
              );
              base += h;
              return seg;
            })}
          </button>
        );
      })}
    </div>
  );
});

type LinesProps = {
  lines: readonly ProjectLine[];
  uid: string;
  width: number;
  height: number;
  left: number;
  plotW: number;
  plotH: number;
  from: number;
  step: number;
  n: number;
  /** The right axis' step. */
  scale: number;
  fill: boolean;
  highlight: string | null;
  shown: number | null;
};

const Lines = memo(function Lines(p: LinesProps) {
  const { lines, uid, width, left, plotW, plotH, highlight, shown } = p;
  const R = p.scale;
  const b = { from: p.from, step: p.step };
  const origin = bucketOrigin(p.from, p.step);
  const xOf = (t: number) => left + (((t - origin) / p.step) / Math.max(1, p.n)) * plotW;
  const yOf = (v: number) => TOP + plotH - (v / (4 * R)) * plotH;
  const fillOpacity = lines.length > 1 ? 0.2 : 0.26;
  return (
    <svg className="cv-usage-lines" width={width} height={p.height} aria-hidden="true">
      <defs>
        {p.fill
          ? lines.map((l, k) => (
              <linearGradient key={k} id={svgId(uid, k)} x1="0" x2="0" y1="0" y2="1">
                <stop offset="0%" style={{ stopColor: l.color, stopOpacity: fillOpacity }} />
                <stop offset="100%" style={{ stopColor: l.color, stopOpacity: 0 }} />
              </linearGradient>
            ))
          : null}
      </defs>
      {lines.map((l, k) => {
        const pts = thinToPixels(
          l.points.map((pt) => ({ x: xOf(pt.t), y: yOf(pt.v) })),
          (pt) => pt.x,
          (pt) => pt.y,
          plotW,
        );
        if (!pts.length) return null;
        const d = smoothPath(pts);
        const bottom = TOP + plotH;
        const faded = highlight !== null && highlight !== l.project ? FADED : 1;
        const dot = lineValueAt(l.points, b, shown);
        return (
          <g key={l.project} opacity={faded} data-project={l.project}>
            {p.fill ? <path d={`${d} L${pts[pts.length - 1].x},${bottom} L${pts[0].x},${bottom} Z`} style={{ fill: `url(#${svgId(uid, k)})` }} /> : null}
            <path d={d} className="cv-usage-line" style={{ stroke: l.color }} />
            {dot ? <circle cx={xOf(dot.t)} cy={yOf(dot.v)} r={3.6} style={{ fill: l.color }} className="cv-usage-dot" /> : null}
          </g>
        );
      })}
    </svg>
  );
});

function BucketTip(p: { breakdown: Breakdown; groups: readonly ProjectGroup[]; bucket: number; total: number | null; unit: string; x: number; half: number; mid: number }) {
  const { top, rest } = bucketLeaders(p.groups, p.bucket);
  const onLeft = p.x < p.mid;
  return (
    <div
      className="cv-usage-tip"
      role="tooltip"
      style={onLeft ? { left: p.x + p.half + 6 } : { left: p.x - p.half - 6, transform: "translateX(-100%)" }}
    >
      <div className="cv-usage-tip-head">{bucketDetail(p.breakdown, p.bucket)}</div>
      <div className="cv-usage-tip-total cv-num">{p.total === null ? "暂无采样" : byteUnitValue(p.total, p.unit)}</div>
      {top.map((r) => (
        <div key={r.group.id} className="cv-usage-tip-row">
          <i className="cv-usage-swatch" style={{ background: r.group.color }} />
          <span className="cv-usage-tip-name">{r.group.name}</span>
          <b className="cv-num">{byteUnitValue(r.value, p.unit)}</b>
        </div>
      ))}
      {rest ? (
        <div className="cv-usage-tip-row cv-muted">
          <i className="cv-usage-swatch" />
          <span className="cv-usage-tip-name">{`其他 ${rest.count} 个项目`}</span>
          <b className="cv-num">{byteUnitValue(rest.sum, p.unit)}</b>
        </div>
      ) : null}
    </div>
  );
}
