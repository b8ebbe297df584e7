// The rules of the collectors tab: labels, schedules, lamps, chips and the texts of its notices.

import { formatNumber } from "../../foundation/display/format";
import { statusWord } from "../../foundation/display/status";
import type { CollectorRecord } from "../types";

export const COLLECTOR_TYPES: Record<string, string> = {
  http: "HTTP 探测",
  server: "服务器健康",
  docker: "Docker 容器",
  command: "命令",
  ssh_command: "远程命令",
  push: "外部推送",
};

export function typeLabel(type: string | undefined): string {
  if (!type) return "";
  return Object.prototype.hasOwnProperty.call(COLLECTOR_TYPES, type) ? COLLECTOR_TYPES[type] : type;
}

/** Pushed values have no schedule and nothing to run. */
export const isPush = (c: Pick<CollectorRecord, "type">) => c.type === "push";

/** A disabled collector shows the unknown lamp whatever it last reported. */
export function lampStatus(c: Pick<CollectorRecord, "enabled" | "lastStatus" | "status">): string {
  if (c.enabled === false) return "unknown";
  return c.lastStatus ?? c.status ?? "unknown";
}

export const STANDARD_INTERVALS = [60, 120, 300, 600, 900, 1800, 3600] as const;

/** The standard choices plus the collector's own interval when it is none of them, ascending. */
export function intervalOptions(current: number | undefined): number[] {
  const list: number[] = [...STANDARD_INTERVALS];
  if (typeof current === "number" && Number.isFinite(current) && current > 0 && !list.includes(current)) list.push(current);
  return list.sort((a, b) => a - b);
}

/** "每 45 秒", "每 5 分钟", "每 1.5 小时". */
export function intervalLabel(seconds: number): string {
  if (seconds < 60) return `每 ${seconds} 秒`;
  if (seconds < 3600) return `每 ${seconds / 60} 分钟`;
  return `每 ${seconds / 3600} 小时`;
}

/** Up to the first eight last values as "key value" chips. */
export function valueChips(values: CollectorRecord["lastValues"]): string[] {
  if (!values || typeof values !== "object") return [];
  return Object.entries(values)
    .slice(0, 8)
    .map(([k, v]) => `${k} ${formatNumber(typeof v === "number" ? v : undefined)}`);
}

export function codeOf(c: CollectorRecord): string | null {
  const cmd = c.config?.command;
  if (typeof cmd === "string" && cmd) return cmd;
  const url = c.config?.url;
  return typeof url === "string" && url ? url : null;
}


/** After a run: "名称：正常 · HTTP 200"; an error notice when the run came back down. */
export function runNotice(name: string, result: unknown): { text: string; kind: "info" | "error" } {
  const r = result && typeof result === "object" ? (result as { status?: unknown; message?: unknown }) : {};
  const status = typeof r.status === "string" ? r.status : "";
  // A status without a word of its own shows as its code.
  const word = status === "unknown" || statusWord(status) !== statusWord("unknown") ? statusWord(status) : status;
  const message = typeof r.message === "string" ? r.message : "";
  return { text: `${name}：${word} · ${message}`, kind: status === "down" ? "error" : "info" };
}

export const deleteCollectorText = (name: string) => `删除采集器「${name}」？历史数据会保留。`;
