// What the alert lists, rules and actions show, as plain functions of their records.
import { matchesSearch } from "../foundation/display/filters";

export type Delivery = {
  at?: string;
  phase?: string;
  channel?: string;
  status?: string;
  messageId?: string;
};

export type Alert = {
  id: string;
  projectId?: string;
  source?: string;
  severity?: string;
  title?: string;
  message?: string;
  status?: string;
  count?: number;
  createdAt?: string;
  updatedAt?: string;
  resolvedAt?: string;
  failedProbes?: string[];
  deliveries?: Delivery[];
};

export type Rule = {
  id: string;
  projectId?: string;
  name?: string;
  metric?: string;
  op?: string;
  threshold?: number;
  for?: number;
  severity?: string;
  enabled?: boolean;
};

export type Action = {
  id: string;
  projectId?: string;
  name?: string;
  description?: string;
  target?: string;
  command?: string;
  guard?: string;
  guardGroup?: string;
  lastRun?: string;
  lastResult?: string;
};

export type Level = "ok" | "warn" | "down";

/** The alert center's tabs and the filter each one asks the server for. */
export const ALERT_FILTERS = [
  { tab: "open", label: "未处理", filter: "open" },
  { tab: "resolved", label: "已恢复", filter: "resolved" },
  { tab: "all", label: "全部", filter: "" },
] as const;

export type AlertTab = (typeof ALERT_FILTERS)[number]["tab"];

export function filterOfTab(tab: string): string {
  return ALERT_FILTERS.find((f) => f.tab === tab)?.filter ?? "open";
}

export function emptyTitle(filter: string): string {
  return filter === "open" ? "没有未处理的告警" : "暂无记录";
}

export const EMPTY_TEXT = "采集器连续失败、业务任务失败、指标越过阈值时会产生告警，并推送到你配置的渠道。";
export const PROJECT_EMPTY_TEXT = "没有告警记录。采集器连续失败、业务任务失败、指标越过阈值时会在这里出现并推送。";

export function severityWord(severity: string | undefined): string {
  if (severity === "critical") return "严重";
  if (severity === "warning") return "警告";
  return "提示";
}

export const SEVERITY_CHOICES = [
  { value: "", label: "全部级别" },
  { value: "critical", label: "严重" },
  { value: "warning", label: "警告" },
  { value: "info", label: "提示" },
] as const;

const severityKey = (s: string | undefined) => (s === "critical" || s === "warning" ? s : "info");

export type AlertFilters = { project: string; severity: string; q: string };

/** The alerts a project, a severity and a search over title and message leave, in the server's order. */
export function filterAlerts(list: readonly Alert[], f: AlertFilters): Alert[] {
  return list.filter(
    (a) =>
      (!f.project || a.projectId === f.project) &&
      (!f.severity || severityKey(a.severity) === f.severity) &&
      matchesSearch(f.q, [a.title, a.message]),
  );
}

/** "全部项目", then every known project and any other project the alerts name. */
export function projectChoices(names: ReadonlyMap<string, string>, list: readonly Alert[], chosen: string): { value: string; label: string }[] {
  const ids = new Set(names.keys());
  for (const a of list) if (a.projectId) ids.add(a.projectId);
  if (chosen) ids.add(chosen);
  return [{ value: "", label: "全部项目" }, ...[...ids].map((id) => ({ value: id, label: names.get(id) ?? id }))];
}

/** Which of the chosen alerts a bulk change applies to: 确认 only firing ones, 关闭 any not resolved. */
export function bulkTargets(list: readonly Alert[], change: "ack" | "resolve"): Alert[] {
  return list.filter((a) => (change === "ack" ? alertButtons(a.status).ack : alertButtons(a.status).resolve));
}

export type BulkFailure = { alert: Alert; message: string };

/** The one notice after a bulk change: how many went through, and each failure by title. */
export function bulkSummary(change: "ack" | "resolve", done: number, failures: readonly BulkFailure[]): string {
  const head = `${change === "ack" ? "已确认" : "已关闭"} ${done} 条`;
  if (failures.length === 0) return head;
  const named = failures.map((f) => `「${f.alert.title || f.alert.id}」：${f.message}`).join("；");
  return `${head}，${failures.length} 条失败：${named}`;
}

/** Lamp icon: a resolved alert is healthy, else a critical one failed, anything else a warning. */
export function lampLevel(a: Pick<Alert, "status" | "severity">): Level {
  if (a.status === "resolved") return "ok";
  return a.severity === "critical" ? "down" : "warn";
}

export function pillLevel(status: string | undefined): Level {
  if (status === "resolved") return "ok";
  if (status === "acked") return "warn";
  return "down";
}

const count = (a: Alert) => (typeof a.count === "number" && Number.isFinite(a.count) ? a.count : 0);
const probes = (a: Alert) => (Array.isArray(a.failedProbes) ? a.failedProbes : []);
const deliveries = (a: Alert) => (Array.isArray(a.deliveries) ? a.deliveries : []);

/** The repeat mark after the title; the project tab always counts with "×". */
export function countLabel(a: Alert, place: "center" | "project"): string | null {
  const n = count(a);
  if (n <= 1) return null;
  if (place === "center" && probes(a).length > 0) return `连续 ${n} 轮`;
  return `×${n}`;
}

export function alertButtons(status: string | undefined): { ack: boolean; resolve: boolean } {
  return { ack: status === "firing", resolve: status !== "resolved" };
}

const two = (n: number) => String(n).padStart(2, "0");

/** Hours, minutes and seconds on the 24-hour clock, local time. */
export function clockSeconds(t: string | number | undefined): string {
  if (t === undefined || t === "") return "—";
  const ms = typeof t === "number" ? t * 1000 : Date.parse(t);
  if (!Number.isFinite(ms)) return "—";
  const d = new Date(ms);
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

/** Summary of the collapsed detection and delivery block; null when there is nothing to show. */
export function detailsSummary(a: Alert): string | null {
  const p = probes(a);
  const d = deliveries(a);
  if (p.length === 0 && d.length === 0) return null;
  const lead = p.length > 0 ? `首次检测和 ${p.length - 1} 次重试均失败 · ` : "";
  return lead + (d.length > 0 ? "通知记录" : "检测记录");
}

export function probeLine(a: Alert): string | null {
  const p = probes(a);
  if (p.length === 0) return null;
  return "触发轮次\u3000" + p.map(clockSeconds).join(" → ");
}

export const DELIVERY_STATUS: Record<string, string> = {
  accepted: "已受理",
  skipped: "脚本跳过",
  filtered: "无匹配渠道",
  unconfirmed: "未确认受理",
};

export function deliveryStatusLabel(status: string | undefined): string {
  if (!status) return "";
  return Object.prototype.hasOwnProperty.call(DELIVERY_STATUS, status) ? DELIVERY_STATUS[status] : status;
}

export type DeliveryLine = { text: string; status: string; warn: boolean; messageId: string | null };

/** One delivery: the lead text, its status label (warned when unconfirmed) and the message id. */
export function deliveryLine(d: Delivery): DeliveryLine {
  const phase = d.phase === "resolved" ? "恢复" : "告警";
  const channel = d.channel ? d.channel + " · " : "";
  return {
    text: `${clockSeconds(d.at)}\u3000${phase}通知 · ${channel}`,
    status: deliveryStatusLabel(d.status),
    warn: d.status === "unconfirmed",
    messageId: d.messageId ? d.messageId : null,
  };
}

export function hasMessageIds(a: Alert): boolean {
  return deliveries(a).some((d) => !!d.messageId);
}

export const MESSAGE_ID_NOTE = "短信送达状态请凭消息 ID 在服务商后台查询。";

export function agentDraft(a: Pick<Alert, "id" | "title">): string {
  return `请只读排查告警 ${a.id}（${a.title ?? ""}），核实关联仓库和故障时的版本，生成一份可交给 Codex 的工单。不要修改或重启生产服务。`;
}

export function projectPath(projectId: string, tab?: string): string {
  return "/projects/" + encodeURIComponent(projectId) + (tab ? "/" + tab : "");
}

/** Project names from the overview's summaries, by id. */
export function projectNames(overview: unknown): Map<string, string> {
  const names = new Map<string, string>();
  const list = (overview as { projects?: unknown } | null | undefined)?.projects;
  if (!Array.isArray(list)) return names;
  for (const s of list) {
    const p = (s as { project?: { id?: unknown; name?: unknown } } | null)?.project;
    if (p && typeof p.id === "string" && typeof p.name === "string") names.set(p.id, p.name);
  }
  return names;
}

export function ruleLevel(severity: string | undefined): Level {
  return severity === "critical" ? "down" : "warn";
}

export function ruleLine(r: Rule): string {
  const parts = [r.metric ?? "", r.op ?? "", r.threshold === undefined || r.threshold === null ? "" : String(r.threshold)];
  const base = parts.filter((p) => p !== "").join(" ");
  const rounds = typeof r.for === "number" && r.for > 1 ? ` · 连续 ${r.for} 次` : "";
  return base + rounds;
}

export function ruleDeleteQuestion(r: Rule): string {
  return `删除阈值规则「${r.name || r.metric || r.id}」？之后不再按这条规则产生告警。`;
}

// Answers may be a bare list; anything else shows as empty rather than breaking the view.
export function asList<T>(v: unknown): T[] {
  return Array.isArray(v) ? (v as T[]) : [];
}

/* Actions */

export function isGuarded(a: Pick<Action, "guard">): boolean {
  return a.guard === "no_running_tasks";
}

export function guardPill(a: Action): string | null {
  if (!isGuarded(a)) return null;
  return "仅在无运行中任务时执行" + (a.guardGroup ? ` (${a.guardGroup})` : "");
}

export function commandLine(a: Action): string {
  return `[${a.target ?? ""}] ${a.command ?? ""}`;
}

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** Unfinished tasks of the project: the 24-hour counts of running and queued ones. */
export function unfinishedTasks(tasks24h: { running?: unknown; queued?: unknown } | null | undefined): number {
  return num(tasks24h?.running) + num(tasks24h?.queued);
}

/** The confirmation's notice for a guarded action; the server still enforces the guard. */
export function guardNotice(a: Action, unfinished: number): { text: string; warn: boolean } | null {
  if (!isGuarded(a)) return null;
  if (unfinished > 0) return { text: `当前有 ${unfinished} 个任务未结束，服务端会拒绝执行。`, warn: true };
  return { text: "当前没有运行中的任务，可以执行。", warn: false };
}

/** The output of this row's own run wins over the record's last result. */
export function shownOutput(runOutput: string | undefined, lastResult: string | undefined): string | null {
  if (runOutput) return runOutput;
  return lastResult ? lastResult : null;
}

export const ACTIONS_EMPTY_TEXT =
  "Agent 会把记忆中的规则落实为带前置条件的动作，例如“修复后等 skill 任务全部结束再重启 worker”。";
