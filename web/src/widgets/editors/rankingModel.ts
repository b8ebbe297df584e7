// The ranking editor's rules: the draft, the limit, the name a chosen metric suggests, the request.
import type { WidgetRecord } from "../model";

export type RankingMode = "metric" | "collector";
export type RankingRow = { label: string; metric: string; [key: string]: unknown };

export type RankingDraft = {
  title: string;
  labelTitle: string;
  valueTitle: string;
  unit: string;
  limit: string;
  mode: RankingMode;
  collectorId: string;
  labelKey: string;
  valueKey: string;
  detailKey: string;
  agg: string;
  range: string;
  rows: RankingRow[];
};

const str = (v: unknown) => (typeof v === "string" ? v : "");
const emptyRow = (): RankingRow => ({ label: "", metric: "" });

export function initialRanking(w?: WidgetRecord): RankingDraft {
  if (!w) {
    return {
      title: "服务器访问排行",
      labelTitle: "服务器",
      valueTitle: "访问次数",
      unit: "次",
      limit: "8",
      mode: "metric",
      collectorId: "",
      labelKey: "",
      valueKey: "",
      detailKey: "",
      agg: "last",
      range: "24h",
      rows: [emptyRow()],
    };
  }
  const c = w.config ?? {};
  const series: RankingRow[] = Array.isArray(c.series)
    ? c.series.filter((s: unknown) => s && typeof s === "object").map((s: any) => ({ ...s, label: str(s.label), metric: str(s.metric) }))
    : [];
  return {
    title: w.title ?? "",
    labelTitle: str(c.labelTitle),
    valueTitle: str(c.valueTitle),
    unit: str(c.unit),
    limit: c.limit === undefined || c.limit === null ? "8" : String(c.limit),
    mode: str(c.collector_id) ? "collector" : "metric",
    collectorId: str(c.collector_id),
    labelKey: str(c.labelKey),
    valueKey: str(c.valueKey),
    detailKey: str(c.detailKey),
    agg: str(c.agg) || "last",
    range: str(c.range) || "24h",
    rows: series.length ? series : [emptyRow()],
  };
}

/** The whole-number part; 8 when that is 0 or not a number; then within 1–200. */
export function clampLimit(text: string | number): number {
  const n = Math.trunc(Number(typeof text === "string" ? text.trim() : text));
  if (!Number.isFinite(n) || n === 0) return 8;
  return Math.min(200, Math.max(1, n));
}

export function rankingSaveDisabled(d: RankingDraft): boolean {
  if (!d.title.trim()) return true;
  if (d.mode === "collector") return !d.collectorId;
  return !d.rows.length || d.rows.some((r) => !r.metric);
}

type Collector = { id?: string; name?: string; type?: string; enabled?: boolean; metricPrefix?: string; config?: { serverId?: string } };
type Server = { id?: string; name?: string };

/**
 * The name a metric suggests: the collector with the longest prefix of it names its server,
 * or itself; disabled collectors do not count.
 */
export function suggestedName(metric: string, collectors: readonly Collector[] = [], servers: readonly Server[] = []): string {
  let best: Collector | null = null;
  for (const c of collectors) {
    const prefix = str(c?.metricPrefix);
    if (!prefix || c.enabled === false || !metric.startsWith(prefix)) continue;
    if (!best || prefix.length > str(best.metricPrefix).length) best = c;
  }
  if (!best) return "";
  const serverId = str(best.config?.serverId);
  const server = serverId ? servers.find((s) => s?.id === serverId) : undefined;
  return str(server?.name) || str(best.name);
}

/** Collectors whose latest data list can feed rows, and the chosen one even when it is of another type. */
export function rankingCollectors(collectors: readonly Collector[] = [], chosen: string): Collector[] {
  return collectors.filter((c) => c && (c.type === "command" || c.type === "ssh_command" || (!!chosen && c.id === chosen)));
}

export function rankingConfig(d: RankingDraft, base: Record<string, any> = {}): Record<string, any> {
  const config: Record<string, any> = { ...base, labelTitle: d.labelTitle, valueTitle: d.valueTitle, unit: d.unit, limit: clampLimit(d.limit) };
  if (d.mode === "collector") {
    delete config.series;
    config.collector_id = d.collectorId;
    for (const k of ["labelKey", "valueKey", "detailKey"] as const) {
      const v = d[k].trim();
      if (v) config[k] = v;
      else delete config[k];
    }
  } else {
    delete config.collector_id;
    config.series = d.rows.map((r) => ({ ...r }));
    config.agg = d.agg;
    config.range = d.range;
  }
  return config;
}

export function rankingRequest(
  d: RankingDraft,
  target: { widget?: WidgetRecord; projectId: string; board?: readonly WidgetRecord[] },
): { method: "PATCH" | "POST"; path: string; body: Record<string, unknown> } {
  const title = d.title.trim();
  if (target.widget?.id) {
    return {
      method: "PATCH",
      path: "/api/widgets/" + encodeURIComponent(target.widget.id),
      body: { title, config: rankingConfig(d, target.widget.config ?? {}) },
    };
  }
  const largest = Math.max(0, ...(target.board ?? []).map((w) => (typeof w.order === "number" && Number.isFinite(w.order) ? w.order : 0)));
  return {
    method: "POST",
    path: "/api/projects/" + encodeURIComponent(target.projectId) + "/widgets",
    body: { title, type: "ranking", size: "lg", order: largest + 1, config: rankingConfig(d) },
  };
}
