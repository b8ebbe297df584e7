export const RANGES = [
  { value: "1h", label: "1 小时", hours: 1 },
  { value: "6h", label: "6 小时", hours: 6 },
  { value: "12h", label: "12 小时", hours: 12 },
  { value: "24h", label: "24 小时", hours: 24 },
  { value: "3d", label: "3 天", hours: 72 },
  { value: "7d", label: "7 天", hours: 168 },
  { value: "30d", label: "30 天", hours: 720 },
] as const;

export type Range = (typeof RANGES)[number]["value"];

export const DEFAULT_RANGE: Range = "24h";

export function isRange(v: unknown): v is Range {
  return RANGES.some((r) => r.value === v);
}

export function normaliseRange(v: unknown): Range {
  return isRange(v) ? v : DEFAULT_RANGE;
}

export function rangeHours(r: string): number {
  const n = parseInt(r, 10);
  if (Number.isNaN(n)) return rangeHours(DEFAULT_RANGE);
  return r.trim().endsWith("d") ? n * 24 : n;
}

export function rangeLabel(r: unknown): string {
  const key = normaliseRange(r);
  return RANGES.find((x) => x.value === key)!.label;
}
