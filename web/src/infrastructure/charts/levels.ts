import { formatNumber } from "../../foundation/display/format";

export type Level = "ok" | "warn" | "down";

export const levelColor = (level: Level | null | undefined): string =>
  level ? `var(--${level})` : "var(--text)";

const present = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** Gauge level: `crit` and `warn` are reached at or above the bound; an absent value counts as 0. */
export function gaugeLevel(
  value: number | null | undefined,
  warn = 80,
  crit = 90,
): { level: Level; text: string } {
  const v = present(value) ? value : 0;
  if (v >= crit) return { level: "down", text: "已超过危险线" };
  if (v >= warn) return { level: "warn", text: "接近上限" };
  return { level: "ok", text: "健康" };
}

/** Share of the half circle to fill; a max of 0 counts as 100. */
export function gaugeFraction(value: number | null | undefined, max = 100): number {
  const m = max === 0 || !present(max) ? 100 : max;
  const f = (present(value) ? value : 0) / m;
  return Math.min(1, Math.max(0, f));
}

export type Thresholds = {
  warnAbove?: number | null;
  warnBelow?: number | null;
  critAbove?: number | null;
  critBelow?: number | null;
};

/** Colour level of a single value by strict bounds; null keeps the normal colour. */
export function thresholdLevel(value: number | null | undefined, t: Thresholds): Level | null {
  if (!present(value)) return null;
  const above = (b?: number | null) => present(b) && value > b;
  const below = (b?: number | null) => present(b) && value < b;
  if (above(t.critAbove) || below(t.critBelow)) return "down";
  if (above(t.warnAbove) || below(t.warnBelow)) return "warn";
  return null;
}

export type Change = { mark: "▲" | "▼" | "■"; text: string; tone: "good" | "bad" | "flat" };

/** Change against the previous period; none when either value is missing or previous is 0. */
export function changeBadge(
  value: number | null | undefined,
  previous: number | null | undefined,
  invert = false,
): Change | null {
  if (!present(value) || !present(previous) || previous === 0) return null;
  const p = ((value - previous) / Math.abs(previous)) * 100;
  const mark = p > 0.5 ? "▲" : p < -0.5 ? "▼" : "■";
  const m = Math.abs(p);
  // Four digits and more say nothing a reader can use; the badge stays short.
  const text = m >= 999.5 ? `${mark} >999%` : `${mark} ${formatNumber(m, m < 10 ? 1 : 0)}%`;
  if (mark === "■") return { mark, text, tone: "flat" };
  const rise = mark === "▲";
  return { mark, text, tone: rise !== invert ? "good" : "bad" };
}
