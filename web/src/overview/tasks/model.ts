// Business task board: derived values, filtering and ordering. No React here.
import { formatNumber } from "../../foundation/display/format";

export type Task = {
  id: string;
  projectId?: string;
  externalId?: string;
  name?: string;
  group?: string;
  status?: string;
  progress?: number | null;
  message?: string | null;
  startedAt?: string | null;
  finishedAt?: string | null;
  updatedAt?: string | null;
};

export const KNOWN_STATUSES = ["running", "queued", "success", "failed", "cancelled"] as const;
export type KnownStatus = (typeof KNOWN_STATUSES)[number];

// Lamp levels: "running" gets an animated lamp of its own.
type StatusInfo = { label: string; lamp: "running" | "ok" | "warn" | "down" | "unknown"; idle: string };
const STATUS: Record<KnownStatus, StatusInfo> = {
  running: { label: "运行中", lamp: "running", idle: "任务执行中" },
  queued: { label: "排队中", lamp: "warn", idle: "等待执行" },
  success: { label: "已完成", lamp: "ok", idle: "任务已完成" },
  failed: { label: "失败", lamp: "down", idle: "未上报错误信息" },
  cancelled: { label: "已取消", lamp: "unknown", idle: "任务已取消" },
};

const isKnown = (s: unknown): s is KnownStatus => typeof s === "string" && Object.prototype.hasOwnProperty.call(STATUS, s);

export function statusLabel(s: string | undefined): string {
  return isKnown(s) ? STATUS[s].label : (s ?? "");
}

export function statusLamp(s: string | undefined): StatusInfo["lamp"] {
  return isKnown(s) ? STATUS[s].lamp : "unknown";
}

const timeOf = (v: string | null | undefined): number => {
  if (typeof v !== "string" || !v) return NaN;
  return Date.parse(v);
};

export function displayName(t: Task): string {
  return t.name || t.externalId || t.id;
}

/** Milliseconds the task ran, or null when it cannot be told. */
export function duration(t: Task, now: number): number | null {
  if (!t.startedAt || t.status === "queued") return null;
  const start = timeOf(t.startedAt);
  const end = t.status === "running" ? now : timeOf(t.finishedAt);
  if (!Number.isFinite(start) || !Number.isFinite(end)) return null;
  if (end < start) return null;
  if (end === start && t.status !== "running") return null;
  return end - start;
}

const two = (n: number) => String(n).padStart(2, "0");

export function durationText(ms: number | null): string {
  if (ms === null) return "—";
  const total = Math.floor(ms / 1000);
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return (h > 0 ? [h, m, s] : [m, s]).map(two).join(":");
}

export function progressOf(t: Task): number | null {
  if (t.status === "success") return 100;
  if (typeof t.progress === "number" && Number.isFinite(t.progress)) return Math.min(100, Math.max(0, t.progress));
  return null;
}

export function progressText(p: number | null): string {
  return p === null ? "—" : formatNumber(p) + "%";
}

/** Local date and time, for example 2025/03/05 09:04:07; "—" when missing or invalid. */
export function fullTime(v: string | null | undefined): string {
  const t = timeOf(v);
  if (!Number.isFinite(t)) return "—";
  return new Date(t).toLocaleString("zh-CN", {
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
    hourCycle: "h23",
  });
}

export function messageLine(t: Task): string {
  const msg = typeof t.message === "string" ? t.message.trim() : "";
  if (msg) return msg;
  if (t.status !== "failed" && t.status !== "queued" && t.startedAt && t.startedAt !== t.finishedAt) {
    return "开始于 " + fullTime(t.startedAt);
  }
  return isKnown(t.status) ? STATUS[t.status].idle : "未上报任务信息";
}

/** Left side of the progress block: the lead word and the duration shown after it. */
export function progressLead(t: Task, now: number): { lead: string; value?: string } {
  if (t.status === "queued") return { lead: "等待开始" };
  const d = duration(t, now);
  if (d === null) return { lead: "耗时未记录" };
  return { lead: t.status === "running" ? "已运行" : "耗时", value: durationText(d) };
}

/** Start time of the detail dialog. */
export function startText(t: Task): string {
  if (t.status === "queued") return "—";
  if (t.status === "running" || (t.startedAt && t.startedAt !== t.finishedAt)) return fullTime(t.startedAt);
  return "—";
}

export function endText(t: Task): string {
  if (t.status === "running" || t.status === "queued") return "—";
  return fullTime(t.finishedAt);
}

/* ---------- filters ---------- */

export const TIME_FILTERS = [
  { days: 0, label: "全部时间" },
  { days: 1, label: "近 24 小时" },
  { days: 7, label: "近 7 天" },
  { days: 30, label: "近 30 天" },
] as const;

export const ORDERINGS = [
  { value: "active", label: "进行中优先" },
  { value: "updated", label: "最近更新" },
  { value: "duration", label: "耗时最长" },
] as const;
export type Ordering = (typeof ORDERINGS)[number]["value"];

export type StatusFilter = "all" | KnownStatus;

export type Filters = { status: StatusFilter; group: string; days: number; search: string; ordering: Ordering };

export const DEFAULT_FILTERS: Filters = { status: "all", group: "", days: 0, search: "", ordering: "active" };

export type Counts = Record<"all" | KnownStatus, number>;

/** Groups in order of first appearance, without the empty group. */
export function groupsOf(tasks: Task[]): string[] {
  const seen: string[] = [];
  for (const t of tasks) if (t.group && !seen.includes(t.group)) seen.push(t.group);
  return seen;
}

export function showGroupSelect(groups: string[], chosen: string): boolean {
  return groups.length >= 2 || chosen !== "";
}

const updatedMs = (t: Task) => {
  const v = timeOf(t.updatedAt);
  return Number.isFinite(v) ? v : -Infinity;
};
const newestFirst = (a: Task, b: Task) => updatedMs(b) - updatedMs(a);
const activeRank = (t: Task) => (t.status === "running" ? 0 : t.status === "queued" ? 1 : 2);

const DAY = 86_400_000;

/** Rows of the board and the counts of its status summary (taken before the status filter). */
export function boardRows(tasks: Task[], f: Filters, now: number): { rows: Task[]; counts: Counts } {
  const q = f.search.trim().toLowerCase();
  const passed = tasks.filter((t) => {
    if (f.days > 0 && !(now - updatedMs(t) <= f.days * DAY)) return false;
    if (f.group && t.group !== f.group) return false;
    if (q) {
      const fields = [t.name, t.externalId, t.group, t.message, t.id];
      if (!fields.some((v) => typeof v === "string" && v.toLowerCase().includes(q))) return false;
    }
    return true;
  });

  const counts: Counts = { all: passed.length, running: 0, queued: 0, success: 0, failed: 0, cancelled: 0 };
  for (const t of passed) if (isKnown(t.status)) counts[t.status]++;

  let sorted: Task[];
  if (f.ordering === "updated") sorted = [...passed].sort(newestFirst);
  else if (f.ordering === "duration") {
    const d = new Map(passed.map((t) => [t, duration(t, now)]));
    sorted = [...passed].sort((a, b) => {
      const da = d.get(a) ?? null;
      const db = d.get(b) ?? null;
      if (da === null && db === null) return newestFirst(a, b);
      if (da === null) return 1;
      if (db === null) return -1;
      return db - da || newestFirst(a, b);
    });
  } else sorted = [...passed].sort((a, b) => activeRank(a) - activeRank(b) || newestFirst(a, b));

  const rows = f.status === "all" ? sorted : sorted.filter((t) => t.status === f.status);
  return { rows, counts };
}

export const PAGE = 20;

export function moreLabel(remaining: number): string {
  return "加载更多（还有 " + remaining + " 条）";
}

/** Clock step: every second while any task runs, else every 30 seconds. */
export function clockStep(tasks: Task[]): number {
  return tasks.some((t) => t.status === "running") ? 1000 : 30_000;
}

/* ---------- report interface ---------- */

export const TOKEN_PLACEHOLDER = "$CORVANE_INGEST_TOKEN";
export const EXAMPLE_BODY = '{"externalId":"run-001","name":"日报生成","group":"skill","status":"running","progress":40,"message":"正在整理数据"}';

const shellQuote = (s: string) => "'" + s.replace(/'/g, "'\\''") + "'";

/**
 * The report command, one option per line. With the placeholder the header stays in double quotes
 * so that the shell fills the variable in; a real token is single-quoted like everything else.
 */
export function reportCommand(ingestUrl: string, token: string | null): string[] {
  const header = token === null ? `"Authorization: Bearer ${TOKEN_PLACEHOLDER}"` : shellQuote("Authorization: Bearer " + token);
  return [
    "curl -X POST " + shellQuote(ingestUrl.replace(/\/+$/, "") + "/tasks"),
    "  -H " + header,
    "  -H " + shellQuote("Content-Type: application/json"),
    "  -d " + shellQuote(EXAMPLE_BODY),
  ];
}

export const commandPreview = (ingestUrl: string) => reportCommand(ingestUrl, null).join(" \\\n");
export const commandWithToken = (ingestUrl: string, token: string) =>
  reportCommand(ingestUrl, token)
    .map((l) => l.trim())
    .join(" ");

const str = (v: unknown) => (typeof v === "string" ? v : "");
const rec = (v: unknown): Record<string, unknown> => (v && typeof v === "object" ? (v as Record<string, unknown>) : {});

/**
 * Where the project's business systems report, and with which token. A server that leaves out
 * `ingestUrl` gets the usual ingest path under the connection's address.
 */
export function ingestOf(detail: unknown, projectId: string, serverUrl: string): { url: string; token: string } {
  const d = rec(detail);
  const project = rec(rec(d.summary).project);
  const url =
    str(d.ingestUrl) ||
    str(project.ingestUrl) ||
    (serverUrl ? serverUrl.replace(/\/+$/, "") + "/api/ingest/" + encodeURIComponent(projectId) : "/api/ingest/" + encodeURIComponent(projectId));
  return { url, token: str(project.ingestToken) || str(d.ingestToken) };
}
