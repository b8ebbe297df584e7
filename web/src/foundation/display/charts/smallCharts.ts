import type { Sample } from "./types";

const r2 = (n: number) => Math.round(n * 100) / 100;

/** Sparkline paths over a 120-wide box that the SVG stretches to its container. */
export function sparklinePaths(points: readonly Sample[], height: number): { line: string; area: string } {
  if (points.length < 2) return { line: "", area: "" };
  const t0 = points[0].t;
  const tSpan = points[points.length - 1].t - t0 || 1;
  let lo = Infinity;
  let hi = -Infinity;
  for (const p of points) {
    if (p.v < lo) lo = p.v;
    if (p.v > hi) hi = p.v;
  }
  const vSpan = hi - lo || 1;
  const xy = points.map((p) => [r2(((p.t - t0) / tSpan) * 120), r2(height - 2 - ((p.v - lo) / vSpan) * (height - 6))]);
  const line = "M" + xy.map(([x, y]) => `${x},${y}`).join("L");
  const area = `${line}L${xy[xy.length - 1][0]},${height}L${xy[0][0]},${height}Z`;
  return { line, area };
}

export const GAUGE_RADIUS = 46;
export const GAUGE_CENTRE = { x: 60, y: 56 } as const;

/** A point on the gauge's half circle at share `f` (0 at the left end, 1 at the right). */
export function arcPoint(f: number, radius = GAUGE_RADIUS): { x: number; y: number } {
  const a = Math.PI * (1 - f);
  return { x: r2(GAUGE_CENTRE.x + radius * Math.cos(a)), y: r2(GAUGE_CENTRE.y - radius * Math.sin(a)) };
}

export function arcPath(f: number): string {
  const start = arcPoint(0);
  const end = arcPoint(Math.min(1, Math.max(0, f)));
  return `M${start.x},${start.y}A${GAUGE_RADIUS},${GAUGE_RADIUS} 0 0 1 ${end.x},${end.y}`;
}

export const RUN_STATUSES = ["failed", "running", "queued", "cancelled", "success"] as const;
export type RunStatus = (typeof RUN_STATUSES)[number];
export type HourBucket = Partial<Record<string, number>>;

export const RUN_WORDS: Record<RunStatus, string> = {
  success: "成功",
  failed: "失败",
  running: "运行中",
  queued: "排队",
  cancelled: "取消",
};
export const RUN_COLORS: Record<RunStatus, string> = {
  success: "var(--ok)",
  failed: "var(--down)",
  running: "var(--s1)",
  queued: "var(--faint)",
  cancelled: "var(--unknown)",
};
/** Tooltip rows follow the reading order, not the stacking order. */
const WORD_ORDER: RunStatus[] = ["success", "failed", "running", "queued", "cancelled"];

const count = (b: HourBucket | null | undefined, s: string) => {
  const v = b?.[s];
  return typeof v === "number" && Number.isFinite(v) && v > 0 ? v : 0;
};

export type RunBar = {
  total: number;
  /** Segments from the top down, heights in px. */
  segments: { status: RunStatus; height: number; count: number }[];
};

/** Exactly 24 buckets, the last the most recent hour; missing older hours count as empty. */
export function lastDay(hourly: readonly (HourBucket | null | undefined)[] | null | undefined): HourBucket[] {
  const list = (hourly ?? []).slice(-24).map((b) => b ?? {});
  while (list.length < 24) list.unshift({});
  return list;
}

export function runBars(
  hourly: readonly (HourBucket | null | undefined)[] | null | undefined,
  height: number,
  gap = 0,
): RunBar[] {
  const buckets = lastDay(hourly);
  const totals = buckets.map((b) => RUN_STATUSES.reduce((sum, s) => sum + count(b, s), 0));
  const largest = Math.max(1, ...totals);
  return buckets.map((b, i) => {
    const segments = RUN_STATUSES.filter((s) => count(b, s) > 0).map((s) => ({
      status: s,
      count: count(b, s),
      height: Math.max(3, (count(b, s) / largest) * height),
    }));
    // The 3 px floors and the gaps between segments must not push the column past the box.
    const over = segments.reduce((sum, g) => sum + g.height, 0) + gap * Math.max(0, segments.length - 1) - height;
    if (over > 0 && segments.length) {
      const big = segments.reduce((a, g) => (g.height > a.height ? g : a));
      big.height = Math.max(3, big.height - over);
    }
    return { total: totals[i], segments };
  });
}

export function runTooltip(bar: RunBar, position: number): { head: string; rows: { status: RunStatus; word: string; count: number }[] } {
  const head = position === 23 ? "最近 1 小时" : `${23 - position} 小时前`;
  const rows = WORD_ORDER.flatMap((s) => {
    const seg = bar.segments.find((g) => g.status === s);
    return seg ? [{ status: s, word: RUN_WORDS[s], count: seg.count }] : [];
  });
  return { head, rows };
}

/** Fill share of a usage meter, 0…100. */
export const meterShare = (value: number | null | undefined) =>
  typeof value === "number" && Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : 0;
