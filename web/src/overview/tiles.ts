// What a pinned widget shows as a compact tile in a project lane.

import { formatNumber } from "../foundation/display/format";
import { changeBadge, gaugeLevel, thresholdLevel, type Change } from "../infrastructure/charts/levels";
import type { Sample, WidgetRecord } from "./types";

export type Tone = "ok" | "warn" | "down" | null;

export type TileLine = { text: string; tone?: Tone };

export type TileModel = {
  title: string;
  value: string;
  unit: string;
  tone: Tone;
  change: Change | null;
  /** Gauge bar: width in percent and its colour. */
  bar: { percent: number; tone: Tone } | null;
  lines: TileLine[];
  lamps: string[];
  spark: Sample[];
  /** Display code of the tile (`config.view.miniCode`). */
  miniCode: string | null;
};

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const n0 = (v: unknown): number => num(v) ?? 0;
const points = (v: unknown): Sample[] =>
  Array.isArray(v) ? v.filter((p): p is Sample => !!p && num(p.t) !== null && num(p.v) !== null) : [];

/** A ranking's decimals: absent → 0 for whole numbers and 2 otherwise; present → clamped to 0–6. */
export function rankingDecimals(decimals: unknown, value: number | null): number {
  const d = num(decimals);
  if (d === null) return value !== null && !Number.isInteger(value) ? 2 : 0;
  return Math.max(0, Math.min(6, Math.trunc(d)));
}

const decimalsOf = (v: unknown): number | undefined => num(v) ?? undefined;

export function tileModel(widget: WidgetRecord): TileModel {
  const config = (widget.config ?? {}) as Record<string, any>;
  const data = (widget.data ?? {}) as Record<string, any>;
  const miniCode = typeof config.view?.miniCode === "string" && config.view.miniCode.trim() ? config.view.miniCode : null;
  const base: TileModel = {
    title: widget.title ?? "",
    value: "—",
    unit: "",
    tone: null,
    change: null,
    bar: null,
    lines: [],
    lamps: [],
    spark: points(data.spark),
    miniCode,
  };

  switch (widget.type) {
    case "stat": {
      const value = num(data.value);
      return {
        ...base,
        value: formatNumber(value, decimalsOf(config.decimals)),
        unit: config.unit ?? "",
        tone: thresholdLevel(value, config),
        change: changeBadge(value, num(data.previous), !!config.invert),
      };
    }
    case "gauge": {
      const value = num(data.value);
      const max = num(config.max) || 100;
      const tone = gaugeLevel(value, num(config.warn) ?? 80, num(config.crit) ?? 90).level;
      const percent = Math.max(0, Math.min(100, ((value ?? 0) / max) * 100));
      // Below the warning line the number keeps the normal colour; the bar turns ok.
      return { ...base, value: formatNumber(value), unit: config.unit ?? "%", tone: tone === "ok" ? null : tone, bar: { percent, tone } };
    }
    case "progress": {
      const c = (data.counts ?? {}) as Record<string, unknown>;
      const total = Math.max(n0(c.total), n0(data.expected));
      const failed = n0(c.failed);
      const running = n0(c.running);
      const lines: TileLine[] = [failed > 0 ? { text: `${failed} 失败`, tone: "down" } : { text: "无失败" }];
      if (running > 0) lines.push({ text: `· ${running} 运行中` });
      return { ...base, value: `${n0(c.success)}/ ${total}`, lines };
    }
    case "ranking": {
      const total = num(data.total);
      const rows = Array.isArray(data.rows) ? data.rows : [];
      const first = rows[0]?.label;
      return {
        ...base,
        value: formatNumber(total, rankingDecimals(config.decimals, total)),
        unit: config.unit ?? "",
        lines: [{ text: first !== undefined && first !== null && first !== "" ? `第一名 · ${first}` : "暂无数据" }],
      };
    }
    case "chart": {
      const series = Array.isArray(data.series) ? data.series : [];
      const pts = points(series[0]?.points);
      const last = pts.length ? pts[pts.length - 1].v : null;
      return { ...base, value: formatNumber(last, decimalsOf(config.decimals)), unit: config.unit ?? "", spark: pts };
    }
    case "status": {
      const items = Array.isArray(data.items) ? data.items : [];
      const ok = items.filter((i: { status?: string }) => i?.status === "ok").length;
      return { ...base, value: `${ok}/ ${items.length} 正常`, lamps: items.map((i: { status?: string }) => i?.status ?? "unknown") };
    }
    default:
      return { ...base, spark: [] };
  }
}

/**
 * With sample points the sparkline takes the place of the secondary line; the secondary line
 * follows it only once there is more than one point.
 */
export function tileSecondary(model: TileModel): { spark: boolean; secondary: boolean } {
  const n = model.spark.length;
  return { spark: n > 0, secondary: n === 0 || n > 1 };
}

/** Tiles take the first, second and third series colour in turn. */
export const tileColor = (i: number) => `var(--s${(i % 3) + 1})`;
