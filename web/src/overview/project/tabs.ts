// Tab addresses of the project page: "/projects/" + id, optionally + "/" + segment.

import type { ProjectDetail } from "../types";

export type TabKey = "board" | "resources" | "collectors" | "tasks" | "alerts" | "delivery" | "memory" | "agent";

export const PROJECT_TABS: readonly { key: TabKey; label: string }[] = [
  { key: "board", label: "面板" },
  { key: "resources", label: "链路与资源" },
  { key: "collectors", label: "采集器" },
  { key: "tasks", label: "业务任务" },
  { key: "alerts", label: "告警" },
  { key: "delivery", label: "仓库与工单" },
  { key: "memory", label: "记忆与规则" },
  { key: "agent", label: "Agent" },
];

/** No segment is the board; a segment not in the table selects no tab (null). */
export function tabOfSegment(segment: string | undefined): TabKey | null {
  if (segment === undefined || segment === "") return "board";
  return PROJECT_TABS.some((t) => t.key === segment) ? (segment as TabKey) : null;
}

export function projectPath(id: string, tab: TabKey = "board", search = ""): string {
  const base = "/projects/" + encodeURIComponent(id);
  const q = search && !search.startsWith("?") ? "?" + search : search;
  return (tab === "board" ? base : base + "/" + tab) + q;
}

/** The query string after a range change: "24h" drops the parameter, anything else sets it. */
export function searchWithRange(search: string, range: string): string {
  const params = new URLSearchParams(search);
  if (range === "24h") params.delete("range");
  else params.set("range", range);
  const text = params.toString();
  return text ? "?" + text : "";
}

const len = (v: unknown) => (Array.isArray(v) ? v.length : 0);
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function tabCounts(detail: ProjectDetail | undefined): Partial<Record<TabKey, number>> {
  const s = detail?.summary;
  return {
    board: len(detail?.board),
    resources: len(s?.resources),
    collectors: len(detail?.collectors),
    tasks: num(s?.tasks24h?.total),
    alerts: num(s?.openAlerts),
  };
}
