// The rules of the server screens: login line, chips, the add form, the monitor choices.

import { matchesSearch } from "../../foundation/display/filters";
import type { AddServerBody } from "../api";
import type { CollectorRecord, ServerRecord } from "../types";

export const LOCAL_HOST_TEXT = "Corvane 所在主机";

export const isLocal = (s: Pick<ServerRecord, "authType">) => s.authType === "local";

/** "root@203.0.113.21:22", or the local host's text. */
export function loginLine(s: ServerRecord): string {
  if (isLocal(s)) return LOCAL_HOST_TEXT;
  return `${s.user ?? ""}@${s.host ?? ""}:${s.port ?? 22}`;
}

const present = (v: unknown): v is string => typeof v === "string" && v.trim() !== "";

/** Memory in GB with one decimal: 3911 MB is "3.8 GB". */
export function memGb(memMb: string | undefined): string | null {
  if (!present(memMb)) return null;
  const n = Number(memMb);
  return Number.isFinite(n) ? (n / 1024).toFixed(1) + " GB" : null;
}

/** OS, cores, memory, containers and (not local) the kind of credential; missing facts are left out. */
export function serverChips(s: ServerRecord): string[] {
  const f = s.facts ?? {};
  const chips: string[] = [];
  if (present(f.os)) chips.push(f.os);
  if (present(f.cpus)) chips.push(f.cpus + " 核");
  const mem = memGb(f.memMb);
  if (mem) chips.push(mem);
  if (present(f.containers)) chips.push(f.containers + " 容器");
  if (!isLocal(s)) chips.push(s.authType === "key" ? "私钥" : "密码");
  return chips;
}

/** The detail head's muted line: host (or the local text), OS, cores, memory. */
export function detailLine(s: ServerRecord): string {
  const f = s.facts ?? {};
  return [
    isLocal(s) ? LOCAL_HOST_TEXT : s.host,
    f.os,
    present(f.cpus) ? f.cpus + " 核" : "",
    memGb(f.memMb) ?? "",
  ]
    .filter(present)
    .join(" · ");
}

/** The collectors a tile lists: everything but the server's own health collector. */
export function tileCollectors(s: ServerRecord): CollectorRecord[] {
  return (s.collectors ?? []).filter((c) => c.type !== "server");
}

export function collectorsSummary(list: readonly CollectorRecord[]): string {
  const troubled = list.some((c) => c.status === "down" || c.status === "warn");
  return "关联采集器 · " + list.length + (troubled ? " · 有异常" : "");
}

export const deleteServerText = (name: string) => `删除服务器「${name}」？相关采集器会失败。`;

export type AddForm = { host: string; port: string; user: string; name: string; password: string; privateKey: string };

export const EMPTY_ADD_FORM: AddForm = { host: "", port: "22", user: "root", name: "", password: "", privateKey: "" };

export const PORT_RANGE_ERROR = "端口应为 1 到 65535 之间的整数";

/** The typed port as a number: 22 when it is not a number or is 0, null when it is outside 1–65535 or not whole. */
export function portOf(text: string): number | null {
  const t = text.trim();
  const n = Number(t);
  if (t === "" || Number.isNaN(n) || n === 0) return 22;
  return Number.isInteger(n) && n >= 1 && n <= 65535 ? n : null;
}

/** The error line for a form that cannot be sent, or the body to send. */
export function checkAddForm(f: AddForm): { error: string } | { body: AddServerBody } {
  if (f.host.trim() === "") return { error: "请填写 IP / 域名" };
  if (f.password === "" && f.privateKey === "") return { error: "请填写密码或私钥" };
  const port = portOf(f.port);
  if (port === null) return { error: PORT_RANGE_ERROR };
  return {
    body: {
      name: f.name.trim(),
      host: f.host.trim(),
      port,
      user: f.user.trim(),
      password: f.password,
      privateKey: f.privateKey,
    },
  };
}

export const SERVER_STATUS_CHOICES = [
  { value: "", label: "全部状态" },
  { value: "ok", label: "正常" },
  { value: "warn", label: "注意" },
  { value: "down", label: "异常" },
  { value: "unknown", label: "未知" },
] as const;

const statusOf = (s: ServerRecord) => (s.status === "ok" || s.status === "warn" || s.status === "down" ? s.status : "unknown");

export const serverTags = (s: ServerRecord): string[] => (Array.isArray(s.tags) ? s.tags.filter(present) : []);

/** The servers a search over name, host and tags and a status choice leave, in the server's order. */
export function filterServers(list: readonly ServerRecord[], search: string, status: string): ServerRecord[] {
  return list.filter(
    (s) => (!status || statusOf(s) === status) && matchesSearch(search, [s.name, s.host, ...serverTags(s)]),
  );
}

export const MONITOR_INTERVALS = [60, 300, 600, 1800, 3600] as const;

export const monitorIntervalLabel = (s: number) => (s === 3600 ? "每 1 小时" : `每 ${s / 60} 分钟`);

/** The server's first project, else the overview's first, else none. */
export function defaultMonitorProject(s: ServerRecord, overviewProjectIds: readonly string[]): string {
  return s.projectIds?.[0] ?? overviewProjectIds[0] ?? "";
}

export type ProjectName = { id: string; name: string };

/** Project names from the overview answer; an unknown id shows as itself. */
export function overviewProjects(overview: unknown): ProjectName[] {
  const list = (overview as { projects?: unknown } | undefined)?.projects;
  if (!Array.isArray(list)) return [];
  const out: ProjectName[] = [];
  for (const p of list) {
    const rec = (p as { project?: { id?: unknown; name?: unknown } } | null)?.project;
    if (rec && typeof rec.id === "string") out.push({ id: rec.id, name: typeof rec.name === "string" && rec.name ? rec.name : rec.id });
  }
  return out;
}

export function projectName(id: string, names: readonly ProjectName[]): string {
  return names.find((p) => p.id === id)?.name ?? id;
}
