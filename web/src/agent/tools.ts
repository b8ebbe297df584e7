// How tool steps read: display names, one-line summaries, state words, folded previews,
// and the result cards some tools produce.
import type { Item, ToolCall } from "./types";

export const TOOL_NAMES: Record<string, string> = {
  cv_delivery: "部署与工单",
  cv_docker_scan: "扫描本机 Docker",
  bash: "执行命令",
  read: "读取文件",
  write: "写入文件",
  edit: "编辑文件",
  grep: "搜索内容",
  find: "查找文件",
  ls: "列目录",
  web_search: "联网搜索",
  fetch: "抓取网页",
  task: "子任务",
  todo_write: "更新待办",
  cv_monitor_resource: "启用资源监控",
  cv_get_monitor_history: "查询资源历史与采集日志",
  cv_get_topology: "读取项目架构",
  cv_set_topology: "保存架构与流量图",
  cv_overview: "查看面板状态",
  cv_upsert_project: "创建/更新项目",
  cv_upsert_resource: "关联资源",
  cv_server_exec: "在服务器执行",
  cv_server_discover: "探查服务器",
  cv_upsert_collector: "配置采集器",
  cv_run_collector: "立即采集",
  cv_upsert_widget: "配置面板组件",
  cv_get_widget: "读取组件与源码",
  cv_preview_widget: "预览组件数据",
  cv_update_widget_view: "更新组件代码与布局",
  cv_query_metrics: "查询指标",
  cv_push_metrics: "写入指标",
  cv_upsert_alert_rule: "配置告警规则",
  cv_memory: "项目记忆",
  cv_tasks: "查看业务任务",
  cv_upsert_action: "定义运维动作",
  cv_run_action: "执行运维动作",
  cv_notify: "推送通知",
  cv_get_channel: "读取通知渠道",
  cv_upsert_channel: "维护通知渠道",
  cv_test_channel: "验证通知渠道",
  cv_delete: "删除对象",
};

const obj = (v: unknown): Record<string, unknown> | null =>
  v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null;

/** A missing piece reads as empty text; numbers and booleans as themselves. */
function piece(v: unknown): string {
  if (typeof v === "string") return v;
  if (typeof v === "number" || typeof v === "boolean") return String(v);
  return "";
}

const has = (v: unknown) => v !== undefined && v !== null && v !== "";

const FALLBACK_KEYS = ["path", "pattern", "url", "name", "title", "metric", "project_id", "server_id"] as const;

/** The one-line summary from the call's arguments (may be empty). */
export function toolSummary(name: string, args: unknown): string {
  const a = obj(args);
  if (!a) return "";
  if (name === "cv_delivery") {
    const t = piece(obj(a.ticket)?.title);
    if (t) return t;
    const r = piece(obj(a.repo)?.name);
    return r || piece(a.op);
  }
  if (has(a.command)) return piece(a.command);
  switch (name) {
    case "cv_upsert_widget":
      return piece(a.title) + " · " + piece(a.type);
    case "cv_upsert_collector":
      return piece(a.name) + " · " + piece(a.type) + " · 每 " + (has(a.interval_sec) ? piece(a.interval_sec) : "300") + "s";
    case "cv_upsert_resource":
      return piece(a.kind) + " · " + piece(a.name);
    case "cv_upsert_project":
      return piece(a.name);
  }
  for (const k of FALLBACK_KEYS) {
    if (!has(a[k])) continue;
    const v = piece(a[k]);
    return v === "local" ? "本机" : v;
  }
  return "";
}

export const toolDisplayName = (name: string) => TOOL_NAMES[name] ?? name;

/** What the row shows next to the name: the summary, else the display name, else nothing more. */
export function stepSummary(tool: ToolCall, live: boolean): string {
  if (tool.status === "running" && !live) return "已中断";
  const s = toolSummary(tool.name, tool.args);
  return s || (TOOL_NAMES[tool.name] ?? "");
}

export const isCommandTool = (name: string) => name === "bash" || name === "cv_server_exec";

export type StepState = "失败" | "运行中" | "已中断" | "完成";

export function stepState(tool: ToolCall, live: boolean): StepState {
  if (tool.isError || tool.status === "error") return "失败";
  if (tool.status === "running") return live ? "运行中" : "已中断";
  return "完成";
}

/** The folded step's output preview, or "" for none. */
export function stepPreview(item: Item, live: boolean): string {
  const tool = item.tool!;
  const out = tool.result ?? "";
  const running = tool.status === "running";
  if (isCommandTool(tool.name)) {
    const trimmed = out.replace(/\s+$/, "");
    if (trimmed) return trimmed.split("\n").slice(-4).join("\n").slice(-800);
    return running && live ? "等待命令输出…" : "无输出";
  }
  if (!out) return "";
  if (running) return out.slice(-1400);
  if (tool.isError || tool.status === "error") return out.slice(0, 130);
  return item.progressSeen ? out.slice(-240) : "";
}

/** The unfolded step: the command alone when it is the only argument, else all arguments as JSON. */
export function stepArguments(tool: ToolCall): { label: "命令" | "参数"; text: string } {
  const a = obj(tool.args);
  const keys = a ? Object.keys(a) : [];
  if (isCommandTool(tool.name) && keys.length === 1 && keys[0] === "command" && typeof a!.command === "string")
    return { label: "命令", text: a!.command };
  return { label: "参数", text: JSON.stringify(tool.args ?? {}, null, 2) };
}

// Docker scan results

export type Container = { name: string; image?: string; state: string; status?: string; ports?: string };

/** The containers of the group's last scan step, or null when the group has none. */
export function containersOf(group: Item[]): Container[] | null {
  for (let i = group.length - 1; i >= 0; i--) {
    const tool = group[i].tool;
    if (!tool || (tool.name !== "cv_server_discover" && tool.name !== "cv_docker_scan")) continue;
    let parsed: unknown;
    try {
      parsed = JSON.parse(tool.result ?? "");
    } catch {
      continue;
    }
    const list = obj(parsed)?.containers;
    if (!Array.isArray(list)) continue;
    if (!list.every((c) => typeof obj(c)?.name === "string" && typeof obj(c)?.state === "string")) continue;
    return list.map((c) => {
      const r = c as Record<string, unknown>;
      return { name: r.name as string, state: r.state as string, image: piece(r.image), status: piece(r.status), ports: piece(r.ports) };
    });
  }
  return null;
}

export const isUnhealthy = (c: Container) => /unhealthy|restarting|dead/i.test(c.state + " " + (c.status ?? ""));

export type ContainerFilter = "all" | "running" | "unhealthy" | "exited";

export const CONTAINER_FILTERS: { key: ContainerFilter; label: string }[] = [
  { key: "all", label: "全部" },
  { key: "running", label: "运行" },
  { key: "unhealthy", label: "异常" },
  { key: "exited", label: "退出" },
];

export function matchesFilter(c: Container, f: ContainerFilter): boolean {
  if (f === "running") return c.state === "running";
  if (f === "unhealthy") return isUnhealthy(c);
  if (f === "exited") return c.state === "exited";
  return true;
}

/** Filtered by state and name; unhealthy ones first, the order otherwise kept. */
export function visibleContainers(list: Container[], filter: ContainerFilter, search: string): Container[] {
  const q = search.trim().toLowerCase();
  const shown = list.filter((c) => matchesFilter(c, filter) && (!q || c.name.toLowerCase().includes(q)));
  return [...shown.filter(isUnhealthy), ...shown.filter((c) => !isUnhealthy(c))];
}

export function containerStateWord(c: Container): string {
  if (isUnhealthy(c)) return "异常";
  if (c.state === "running") return "运行中";
  if (c.state === "exited") return "已退出";
  return c.state;
}

// Fault tickets made by cv_delivery

export type TicketResult = { ticketId: string; projectId: string; title: string; prompt: string };

export function ticketOf(tool: ToolCall | undefined): TicketResult | null {
  if (!tool || tool.name !== "cv_delivery" || tool.status !== "done" || tool.isError) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(tool.result ?? "");
  } catch {
    return null;
  }
  const t = obj(parsed);
  if (!t || typeof t.prompt !== "string" || !piece(t.ticketId) || !piece(t.projectId)) return null;
  return { ticketId: piece(t.ticketId), projectId: piece(t.projectId), title: piece(t.title), prompt: t.prompt };
}

export const ticketPath = (t: TicketResult) =>
  "/projects/" + encodeURIComponent(t.projectId) + "/delivery?ticket=" + encodeURIComponent(t.ticketId);
