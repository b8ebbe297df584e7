// Delivery records and what the tab derives from them. No React here.

export type RepoLink = {
  id: string;
  name?: string;
  url?: string;
  branch?: string;
  resourceId?: string;
  serverId?: string;
  directory?: string;
  watch?: boolean;
  headBranch?: string;
  head?: string;
  error?: string;
};

export type Release = {
  id: string;
  repoId?: string;
  name?: string;
  sha?: string;
  version?: string;
  at?: string;
  status?: string;
  source?: string;
  note?: string;
  runId?: string;
};

export type Ticket = {
  id: string;
  title?: string;
  at?: string;
  alertId?: string;
  repoId?: string;
  evidence?: string;
  diagnosis?: string;
  suggestion?: string;
  severity?: string;
  deploymentId?: string;
  status?: string;
  resolution?: string;
  prompt?: string;
};

export type DeliveryState = { repos: RepoLink[]; releases: Release[]; tickets: Ticket[] };

const list = <T extends { id: string }>(v: unknown): T[] =>
  Array.isArray(v) ? v.filter((x): x is T => !!x && typeof x === "object" && typeof (x as T).id === "string") : [];

export function asDelivery(v: unknown): DeliveryState {
  const o = v && typeof v === "object" ? (v as Record<string, unknown>) : {};
  return { repos: list<RepoLink>(o.repos), releases: list<Release>(o.releases), tickets: list<Ticket>(o.tickets) };
}

export const AGENT_DRAFT =
  "请只读排查这个项目最近的异常，核实关联仓库和故障版本，生成一份可交给 Codex 的故障工单。不要改生产环境。";

export const TICKET_STATUSES = [
  { value: "open", label: "待处理", level: "down" },
  { value: "working", label: "修复中", level: "warn" },
  { value: "verifying", label: "待验证", level: "warn" },
  { value: "resolved", label: "已解决", level: "ok" },
] as const;

export function ticketStatus(s: string | undefined): { label: string; level: string } {
  const found = TICKET_STATUSES.find((t) => t.value === s);
  return found ? { label: found.label, level: found.level } : { label: s || "待处理", level: "unknown" };
}

export function severityWord(s: string | undefined): string {
  return s === "critical" ? "严重" : s === "info" ? "提示" : "警告";
}

export const short = (sha: string | undefined) => (sha ? sha.slice(0, 8) : "");

/** Version and short commit joined by " · ", each only when present. */
export function releaseLabel(r: Release | undefined): string {
  if (!r) return "暂无成功部署";
  const parts = [r.version, short(r.sha)].filter((p): p is string => !!p);
  return parts.join(" · ");
}

export function branchLine(r: RepoLink): string {
  const branch = r.headBranch || r.branch || (r.head ? "分离 HEAD" : "分支待确认");
  return r.head ? branch + " · " + short(r.head) : branch;
}

/** The newest successful release of a repository (releases come newest first). */
export function latestSuccess(releases: Release[], repoId: string): Release | undefined {
  return releases.find((r) => r.repoId === repoId && r.status === "success");
}

const ms = (v: string | undefined) => {
  const t = v ? Date.parse(v) : NaN;
  return Number.isNaN(t) ? null : t;
};

/** The first successful release of the ticket's repository, newest first, that is later than the fault. */
export function releaseAfter(releases: Release[], t: Ticket): Release | undefined {
  const fault = ms(t.at);
  if (!t.repoId || fault === null) return undefined;
  return releases.find((r) => {
    const at = ms(r.at);
    return r.repoId === t.repoId && r.status === "success" && at !== null && at > fault;
  });
}

/** Month, day, hour and minute on a 24-hour clock. */
export function faultTime(v: string | undefined): string {
  const t = ms(v);
  if (t === null) return "—";
  return new Date(t).toLocaleString("zh-CN", { month: "numeric", day: "numeric", hour: "2-digit", minute: "2-digit", hourCycle: "h23" });
}

export function fullTime(v: string | undefined): string {
  const t = ms(v);
  return t === null ? "" : new Date(t).toLocaleString("zh-CN", { hourCycle: "h23" });
}

/**
 * The web page of a Git remote: git@host:path and ssh:// addresses become https://; the result must
 * be a plain http(s) address without user, password, query or fragment; a trailing ".git" goes.
 */
export function browsableUrl(address: string | undefined): string | null {
  const text = (address ?? "").trim();
  if (!text) return null;
  let candidate: string;
  const scp = /^git@([^\s/:@]+):(?!\/\/)(.+)$/.exec(text);
  if (scp) candidate = "https://" + scp[1] + "/" + scp[2].replace(/^\/+/, "");
  else if (/^ssh:\/\//i.test(text)) candidate = text.replace(/^ssh:\/\/(git@)?/i, "https://");
  else candidate = text;
  if (/[?#]/.test(candidate)) return null;
  let u: URL;
  try {
    u = new URL(candidate);
  } catch {
    return null;
  }
  if (u.protocol !== "https:" && u.protocol !== "http:") return null;
  if (u.username || u.password || u.search || u.hash || !u.hostname) return null;
  return u.href.replace(/\.git\/?$/, "");
}

/** True when a remote address carries a secret: any password, or a user name on http(s). */
export function hasCredentials(address: string): boolean {
  const text = address.trim();
  if (!/^[a-z][a-z0-9+.-]*:\/\//i.test(text)) return false;
  try {
    const u = new URL(text);
    if (u.password) return true;
    return (u.protocol === "http:" || u.protocol === "https:") && !!u.username;
  } catch {
    return /^[a-z]+:\/\/[^/@]*:[^/@]*@/i.test(text);
  }
}

export type LinkForm = {
  name: string;
  resourceId: string;
  url: string;
  branch: string;
  serverId: string;
  directory: string;
  watch: boolean;
};

export function formOf(r: RepoLink | null): LinkForm {
  return {
    name: r?.name ?? "",
    resourceId: r?.resourceId ?? "",
    url: r?.url ?? "",
    branch: r?.branch ?? "",
    serverId: r?.serverId ?? "",
    directory: r?.directory ?? "",
    watch: !!r?.watch,
  };
}

export function bindBody(form: LinkForm, editing: RepoLink | null) {
  const repo = { ...form, id: editing?.id ?? "", watch: !!form.watch };
  return editing ? { op: "bind", id: editing.id, repo } : { op: "bind", repo };
}

export const unbindText = (name: string) => "解除「" + name + "」的关联并停止检查。保留历史和工单，服务器文件不受影响。";

export const FIRST_TICKETS = 6;
export const MORE_TICKETS = 10;
