// Which chart leads the overview, and the range switch of the activity chart.

import type { WidgetRecord } from "./types";

export type MainBody = "usage" | "chart" | "histogram";

export type MainChart = { widget: WidgetRecord | null; body: MainBody };

/** The first chart widget leads; usage breakdowns and custom view code go to the usage trend. */
export function pickMainChart(board: readonly WidgetRecord[] | undefined): MainChart {
  const widget = (board ?? []).find((w) => w?.type === "chart") ?? null;
  if (!widget) return { widget: null, body: "histogram" };
  const config = (widget.config ?? {}) as Record<string, any>;
  const data = (widget.data ?? {}) as Record<string, any>;
  const series: unknown[] = Array.isArray(config.series) ? config.series : [];
  const ownKind = series.some((s) => !!s && typeof s === "object" && !!(s as { kind?: unknown }).kind);
  const code = typeof config.view?.code === "string" && config.view.code.trim() !== "";
  if ((data.breakdown && !ownKind) || code) return { widget, body: "usage" };
  return { widget, body: "chart" };
}

export function otherWidgets(board: readonly WidgetRecord[] | undefined, main: WidgetRecord | null): WidgetRecord[] {
  return (board ?? []).filter((w) => w !== main);
}

/** Desktop span of the main chart in the 12-column top row; the health summary takes the rest. */
export function topColumns(widget: WidgetRecord | null): number | null {
  const c = (widget?.config as Record<string, any> | undefined)?.view?.columns;
  return typeof c === "number" && Number.isFinite(c) && c >= 1 && c <= 12 ? Math.round(c) : null;
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The widget's window: `to` defaults to now, `from` to 24 hours before `to`. */
export function chartWindow(data: Record<string, any> | undefined, nowSec: number): { from: number; to: number; hours: number } {
  const to = finite(data?.to) ? data!.to : nowSec;
  const from = finite(data?.from) ? data!.from : to - 24 * 3600;
  return { from, to, hours: (to - from) / 3600 };
}

/** 1, 6 and 24 hours where each is below the span, then the span itself. */
export function rangeChoices(spanHours: number): number[] {
  if (!(spanHours > 0)) return [];
  return [...[1, 6, 24].filter((h) => h < spanHours), spanHours];
}

export function rangeChoiceLabel(hours: number): string {
  if (hours < 1) return `${Math.round(hours * 60)}m`;
  const days = hours / 24;
  if (hours > 24 && Math.abs(days - Math.round(days)) < 1e-9) return `${Math.round(days)} 天`;
  return `${Number(hours.toFixed(1))}h`;
}

/** Start of the shown window, aligned down to the chart's bucket when it has one. */
export function windowStart(to: number, hours: number, bucketMinutes?: number | null): number {
  const start = to - hours * 3600;
  if (!finite(bucketMinutes) || bucketMinutes <= 0) return start;
  const b = bucketMinutes * 60;
  return Math.floor(start / b) * b;
}

/** Grid spans of a row split by a view's columns: the rest takes its own full row when nothing is left. */
export function splitStyle(columns: number | null): Record<string, number> | undefined {
  if (columns === null) return undefined;
  return { "--cv-first-cols": columns, "--cv-rest-cols": columns >= 12 ? 12 : 12 - columns };
}
