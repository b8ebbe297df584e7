// Pure rules of the overview dashboard and the projects list.

import { statusWord } from "../foundation/display/status";
import type { ActivityItem, Kpi, ProjectSummary } from "./types";

export type Level = "ok" | "warn" | "down" | "unknown";
export const LEVELS: readonly Level[] = ["ok", "warn", "down", "unknown"];

const ABNORMAL_ORDER: Record<string, number> = { down: 0, warn: 1, unknown: 2, ok: 3 };

export function asLevel(s: string | null | undefined): Level {
  return s === "ok" || s === "warn" || s === "down" ? s : "unknown";
}

const count = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** "异常优先": down, warn, unknown, ok; the server's order within a level (the sort is stable). */
export function abnormalFirst<T extends { status?: string }>(items: readonly T[]): T[] {
  return items
    .map((item, i) => ({ item, i, rank: ABNORMAL_ORDER[asLevel(item.status)] }))
    .sort((a, b) => a.rank - b.rank || a.i - b.i)
    .map((x) => x.item);
}

export type LaneOrder = "default" | "abnormal";

export function orderLanes<T extends { status?: string }>(items: readonly T[], order: LaneOrder): T[] {
  return order === "abnormal" ? abnormalFirst(items) : items.slice();
}

/** At least two digits: 4 → "04". */
export function laneCount(n: number): string {
  return String(n).padStart(2, "0");
}

/** Tick f of 60 belongs to project ⌊f·n/60⌋, so each project owns an arc in proportion. */
export function dialTicks(levels: readonly (string | undefined)[], ticks = 60): (Level | null)[] {
  const n = levels.length;
  return Array.from({ length: ticks }, (_, f) => (n === 0 ? null : asLevel(levels[Math.floor((f * n) / ticks)])));
}

/** ok, warn, down always; unknown only when some project is in it. */
export function shownLevels(kpi: Kpi | undefined): Level[] {
  const unknown = count(kpi?.projectStatus?.unknown);
  return unknown > 0 ? ["ok", "warn", "down", "unknown"] : ["ok", "warn", "down"];
}

export type HealthKey = { level: Level; word: string; count: number };

export function healthKey(kpi: Kpi | undefined): HealthKey[] {
  return shownLevels(kpi).map((level) => ({ level, word: statusWord(level), count: count(kpi?.projectStatus?.[level]) }));
}

export type Fact = { label: string; value: string; to: string; alarm?: boolean };

export function healthFacts(kpi: Kpi | undefined): Fact[] {
  const alerts = count(kpi?.openAlerts);
  return [
    { label: "正常服务器", value: `${count(kpi?.serverStatus?.ok)} / ${count(kpi?.servers)}`, to: "/servers" },
    { label: "采集器", value: String(count(kpi?.collectors?.total)), to: "/projects" },
    { label: "24h 任务成功", value: `${count(kpi?.tasks24h?.success)} / ${count(kpi?.tasks24h?.total)}`, to: "/projects" },
    { label: "未处理告警", value: String(alerts), to: "/alerts", alarm: alerts > 0 },
  ];
}

export type Pill = { kind: "alerts" | "failed" | "level"; text: string; level: Level };

/** Red pills for open alerts and failed tasks; the level pill only when both are 0. */
export function sidePills(summary: ProjectSummary): Pill[] {
  const alerts = count(summary.openAlerts);
  const failed = count(summary.tasks24h?.failed);
  const pills: Pill[] = [];
  if (alerts > 0) pills.push({ kind: "alerts", text: `${alerts} 告警`, level: "down" });
  if (failed > 0) pills.push({ kind: "failed", text: `${failed} 任务失败`, level: "down" });
  if (pills.length === 0) {
    const level = asLevel(summary.status);
    pills.push({ kind: "level", text: statusWord(level), level });
  }
  return pills;
}

export const RECENT_ACTIVITY = 6;

export function recentActivity(items: readonly ActivityItem[] | undefined): ActivityItem[] {
  return (items ?? []).slice(0, RECENT_ACTIVITY);
}

/** "全局" for global items and for projects the overview does not know. */
export function projectNameOf(projectId: string | undefined, projects: readonly ProjectSummary[] | undefined): string {
  if (!projectId) return "全局";
  return projects?.find((p) => p.project?.id === projectId)?.project?.name || "全局";
}

/**
 * Whether two project lists read the same to a panel that shows only their names (or only their levels).
 * A refetched overview gives every project a new record, since its pinned readings carry their read time.
 */
export function sameNames(a: readonly ProjectSummary[], b: readonly ProjectSummary[]): boolean {
  return a === b || (a.length === b.length && a.every((p, i) => p.project?.id === b[i].project?.id && p.project?.name === b[i].project?.name));
}
export function sameLevels(a: readonly ProjectSummary[], b: readonly ProjectSummary[]): boolean {
  return a === b || (a.length === b.length && a.every((p, i) => p.status === b[i].status));
}

export function activityLink(item: ActivityItem): string {
  return item.projectId ? "/projects/" + encodeURIComponent(item.projectId) : "/projects";
}

export function severityWord(severity: string | undefined): string {
  if (severity === "critical") return "严重";
  if (severity === "warning") return "警告";
  return "提示";
}

function toSeconds(t: string | number | undefined): number {
  if (typeof t === "number") return t;
  if (!t) return NaN;
  const ms = Date.parse(t);
  return Number.isNaN(ms) ? NaN : ms / 1000;
}

/**
 * 24 bars over the last `hours`: bar i stands at e = start + (i + 0.5)·span/24 and counts the items
 * whose time lies in (e − span/48, e + span/48].
 */
export function activityHistogram(
  items: readonly ActivityItem[] | undefined,
  nowSec: number,
  hours = 24,
  bars = 24,
): { t: number; v: number }[] {
  const span = hours * 3600;
  const start = nowSec - span;
  const half = span / (2 * bars);
  const times = (items ?? []).map((a) => toSeconds(a.at)).filter((t) => Number.isFinite(t));
  return Array.from({ length: bars }, (_, i) => {
    const e = start + ((i + 0.5) * span) / bars;
    let v = 0;
    for (const t of times) if (t > e - half && t <= e + half) v++;
    return { t: e, v };
  });
}

export type Filter = { search: string; status: string; abnormal: boolean };

/** Search over name, description and tags; status equal to the filter; optional abnormal-first order. */
export function filterProjects(projects: readonly ProjectSummary[] | undefined, filter: Filter): ProjectSummary[] {
  const needle = filter.search.trim().toLowerCase();
  const matches = (projects ?? []).filter((s) => {
    if (filter.status && s.status !== filter.status) return false;
    if (!needle) return true;
    const p = s.project ?? ({} as ProjectSummary["project"]);
    const hay = [p.name ?? "", p.description ?? "", ...(p.tags ?? [])].join(" ").toLowerCase();
    return hay.includes(needle);
  });
  return filter.abnormal ? abnormalFirst(matches) : matches;
}
