// Number, share and bucket texts of the usage chart. Usage days and clocks are UTC+8 whatever
// the local zone, so every date here is computed from the shifted time, never from Date's zone.

import { normaliseRange, rangeHours } from "../../foundation/display/ranges";

export const BYTE_UNITS = ["B", "KB", "MB", "GB", "TB", "PB"] as const;
export const DAY = 86_400;
const UTC8 = 28_800;

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export const isByteUnit = (unit: string | undefined | null): boolean => !!unit && (BYTE_UNITS as readonly string[]).includes(unit);

const zh = new Intl.NumberFormat("zh-CN", { maximumFractionDigits: 2 });

/** A value in its unit; byte units step by 1,000 to the unit that keeps the number readable. */
export function byteUnitValue(value: number | null | undefined, unit?: string | null): string {
  if (!finite(value)) return "—";
  let v = value;
  let u = unit ?? "";
  if (isByteUnit(u)) {
    let i = BYTE_UNITS.indexOf(u as (typeof BYTE_UNITS)[number]);
    while (Math.abs(v) < 1 && i > 0) {
      v *= 1000;
      i--;
    }
    while (Math.abs(v) >= 1000 && i < BYTE_UNITS.length - 1) {
      v /= 1000;
      i++;
    }
    u = BYTE_UNITS[i];
  }
  const text = v > 0 && v < 0.01 ? "<0.01" : zh.format(v);
  return u ? `${text} ${u}` : text;
}

export function shareText(value: number | null | undefined, total: number | null | undefined): string {
  if (!finite(value) || !finite(total) || total === 0) return "—";
  const p = (100 * value) / total;
  if (p > 0 && p < 0.1) return "<0.1%";
  return `${p.toFixed(1)}%`;
}

/** Time of the first bucket: whole days start at `from`, shorter steps on their own grid. */
export function bucketOrigin(from: number, step: number): number {
  return step === DAY ? from : from - (((from % step) + step) % step);
}

export const bucketStart = (from: number, step: number, i: number) => bucketOrigin(from, step) + i * step;

const two = (n: number) => String(n).padStart(2, "0");

export function utc8Date(t: number): string {
  const d = new Date((t + UTC8) * 1000);
  return `${two(d.getUTCMonth() + 1)}/${two(d.getUTCDate())}`;
}

export function utc8Clock(t: number): string {
  const d = new Date((t + UTC8) * 1000);
  return `${two(d.getUTCHours())}:${two(d.getUTCMinutes())}`;
}

export type BucketWindow = { from: number; to: number; step: number };

export function bucketTick(b: BucketWindow, i: number): string {
  const s = bucketStart(b.from, b.step, i);
  return b.step === DAY ? utc8Date(s) : utc8Clock(s);
}

/** The bucket's date (and clock span), marked while it is still open. */
export function bucketDetail(b: BucketWindow, i: number): string {
  const s = bucketStart(b.from, b.step, i);
  const text =
    b.step === DAY
      ? utc8Date(s)
      : `${utc8Date(s)} ${utc8Clock(Math.max(b.from, s))} – ${utc8Clock(Math.min(s + b.step, b.to))}`;
  return s + b.step > b.to ? text + " · 统计中" : text;
}

export function stepWord(step: number): string {
  if (step === DAY) return "每天";
  if (step === 3600) return "每小时";
  return `每 ${Number((step / 60).toFixed(2))} 分钟`;
}

/** Axis step for a largest value; the axis top is four steps. */
export function niceStep(max: number | null | undefined): number {
  const v = finite(max) && max > 0 ? max : 1;
  const r = 10 ** Math.floor(Math.log10(v / 4));
  // The small tolerance keeps float noise (0.4 / 0.4 = 1.0000000000000002) from adding a step.
  return Math.ceil(v / (4 * r) - 1e-9) * r;
}

const OFFERED = ["1h", "6h", "24h", "7d", "30d"];

/** The range switch: the usual ranges plus the widget's own, shortest first. */
export function rangeOptions(configRange: string): string[] {
  const own = normaliseRange(configRange);
  const list = OFFERED.includes(own) ? [...OFFERED] : [...OFFERED, own];
  return list.sort((a, b) => rangeHours(a) - rangeHours(b));
}

export const rangeOptionLabel = (r: string) => r.replace("d", " 天");
