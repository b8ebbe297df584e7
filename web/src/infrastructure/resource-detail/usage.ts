// The resource usage panel's words and numbers, and the trend settings' rows.

import { providerName } from "../../foundation/display/labels";
import { formatScaled, unitScale, type Sample, type UnitScale } from "../charts";
import type { DetailMetric, ResourceDetailSettings } from "../map/types";

export type UsageMetric = { metric: string; label?: string; unit?: string };

export type UsageResponse = {
  metrics?: UsageMetric[];
  series?: Record<string, { points?: Sample[]; value?: number | null } | undefined>;
  step?: number;
  start?: number;
  end?: number;
  range?: string;
  ranges?: string[];
  title?: string;
  area?: string;
  fetchedAt?: number;
  console?: string;
};

export const USAGE_RANGES: Record<string, string> = {
  today: "今日",
  yesterday: "昨日",
  "1h": "1 小时",
  "6h": "6 小时",
  "24h": "24 小时",
  "7d": "7 天",
  "30d": "30 天",
};

export const usageRangeLabel = (code: string | undefined) => (code ? USAGE_RANGES[code] ?? code : "");

export function usageTitle(r: UsageResponse, chosen: string): string {
  if (r.title) return r.title;
  return usageRangeLabel(r.range || chosen) + "用量";
}

export function stepText(step: number | undefined): string {
  if (typeof step !== "number" || !(step > 0)) return "项目采样";
  if (step === 3600) return "每小时";
  return "每 " + Math.round((step / 60) * 100) / 100 + " 分钟";
}

export function usageSubline(provider: string | undefined, r: UsageResponse): string {
  const parts = [providerName(provider), "北京时间", stepText(r.step)];
  if (r.area) parts.push(r.area === "oversea" ? "境外" : "境内");
  return parts.filter(Boolean).join(" · ");
}

// Times of vendor usage are read in UTC+8, whatever the local zone.
const two = (n: number) => String(n).padStart(2, "0");
const utc8 = (t: number) => new Date((t + 8 * 3600) * 1000);
export const hm8 = (t: number) => {
  const d = utc8(t);
  return `${two(d.getUTCHours())}:${two(d.getUTCMinutes())}`;
};
export const md8 = (t: number) => {
  const d = utc8(t);
  return `${two(d.getUTCMonth() + 1)}-${two(d.getUTCDate())}`;
};

/** Axis labels: month-day over spans above a day, else hours:minutes, a day's end written 24:00. */
export function usageTimeLabel(r: UsageResponse): (t: number) => string {
  const span = (r.end ?? 0) - (r.start ?? 0);
  if (span > 86_400) return md8;
  const dayRange = r.range === "today" || r.range === "yesterday";
  return (t) => (dayRange && typeof r.end === "number" && t >= r.end ? "24:00" : hm8(t));
}

export function usageTooltipTime(step: number | undefined): (t: number) => string {
  return (t) => `${md8(t)} ${hm8(t)}` + (typeof step === "number" && step > 0 ? " – " + hm8(t + step) : "");
}

export const fetchedText = (at: number | undefined) => (typeof at === "number" ? hm8(at) + " 更新" : "");

export function usageMetrics(r: UsageResponse | undefined): UsageMetric[] {
  return (Array.isArray(r?.metrics) ? r!.metrics! : []).filter((m) => m && typeof m.metric === "string");
}

export function chosenMetric(r: UsageResponse | undefined, picked: string | null): UsageMetric | undefined {
  const list = usageMetrics(r);
  return list.find((m) => m.metric === picked) ?? list[0];
}

export function metricValueText(r: UsageResponse, m: UsageMetric): string {
  const v = r.series?.[m.metric]?.value;
  return formatScaled(v, unitScale(m.unit ?? "", typeof v === "number" ? [v] : []));
}

/** The chosen metric's samples on the scale of its largest value. */
export function scaledSeries(r: UsageResponse, m: UsageMetric): { points: Sample[]; scale: UnitScale } {
  const raw = (r.series?.[m.metric]?.points ?? []).filter((p) => p && Number.isFinite(p.t) && Number.isFinite(p.v));
  const scale = unitScale(m.unit ?? "", raw.map((p) => p.v));
  return { points: raw.map((p) => ({ t: p.t, v: p.v / scale.divisor })), scale };
}

/** Only web addresses may be opened as the vendor console. */
export function consoleAddress(text: string | undefined): string | null {
  if (!text) return null;
  try {
    const u = new URL(text);
    return u.protocol === "https:" || u.protocol === "http:" ? u.href : null;
  } catch {
    return null;
  }
}

// Trend settings.

export const AGGREGATIONS: { value: string; label: string }[] = [
  { value: "last", label: "最新" },
  { value: "max", label: "最大" },
  { value: "min", label: "最小" },
  { value: "avg", label: "平均" },
  { value: "sum", label: "合计" },
  { value: "delta", label: "变化量" },
];

export const MAX_TREND_ROWS = 16;

export type TrendRow = { metric: string; label: string; unit: string; agg: string };

export function rowsFromDetail(detail: ResourceDetailSettings | Record<string, never> | undefined): TrendRow[] {
  const metrics = (detail as ResourceDetailSettings | undefined)?.metrics;
  return (Array.isArray(metrics) ? metrics : []).slice(0, MAX_TREND_ROWS).map((m: DetailMetric) => ({
    metric: m?.metric ?? "",
    label: m?.label ?? "",
    unit: m?.unit ?? "",
    agg: AGGREGATIONS.some((a) => a.value === m?.agg) ? m!.agg! : "last",
  }));
}

export const emptyRow = (): TrendRow => ({ metric: "", label: "", unit: "", agg: "last" });

/** What "保存详情" sends: the title and rows, or an empty object to go back to the server's choice. */
export function detailBody(title: string, rows: readonly TrendRow[]): ResourceDetailSettings | Record<string, never> {
  if (rows.length === 0) return {};
  return { title, metrics: rows.map((r) => ({ metric: r.metric, label: r.label, unit: r.unit, agg: r.agg })) };
}

export const canSaveTrend = (rows: readonly TrendRow[], saving: boolean) => !saving && rows.every((r) => r.metric);

/** Choices of one row: the current metric, then the project's; those taken by other rows are disabled. */
export function metricOptions(current: string, names: readonly string[], rows: readonly TrendRow[], index: number) {
  const taken = new Set(rows.filter((_, i) => i !== index).map((r) => r.metric).filter(Boolean));
  const list = [current, ...names].filter((m, i, all) => m && all.indexOf(m) === i);
  return list.map((m) => ({ value: m, disabled: taken.has(m) }));
}
