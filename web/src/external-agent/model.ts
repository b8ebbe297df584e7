// Agent keys, the documents and the prompt handed to an outside agent. No React here.
import GUIDE from "./guide.md?raw";

export type AgentKey = {
  id: string;
  name?: string;
  scope?: string;
  credentials?: string[];
  createdAt?: string;
  expiresAt?: string;
  lastUsed?: string | null;
};

export type Credential = { id: string; name?: string; kind?: string; target?: string };

export type KeysAnswer = { keys: AgentKey[]; credentials: Credential[] } | null;

const objects = <T extends { id: string }>(v: unknown): T[] =>
  Array.isArray(v) ? v.filter((x): x is T => !!x && typeof x === "object" && typeof (x as T).id === "string") : [];

/** Null when the server has no external-agent API (no `keys` list in the answer). */
export function readKeys(v: unknown): KeysAnswer {
  const o = v && typeof v === "object" ? (v as Record<string, unknown>) : null;
  if (!o || !Array.isArray(o.keys)) return null;
  // Newest first: the server lists them oldest first.
  return { keys: objects<AgentKey>(o.keys).reverse(), credentials: objects<Credential>(o.credentials) };
}

export const SCOPES = [
  { value: "panel", label: "面板编辑", text: "读取项目指标，编辑架构图、组件源码、尺寸和布局，预览数据。" },
  {
    value: "ops",
    label: "服务器运维",
    text: "包含面板编辑，还能配置采集器、告警和动作、删除项目，在本机和已连接服务器执行命令。",
  },
] as const;

export const scopeName = (scope: string | undefined) => (scope === "panel" ? "面板编辑" : "服务器运维");

const DAY = 86_400_000;

export function daysLeft(expiresAt: string | undefined, now: number): number {
  const t = expiresAt ? Date.parse(expiresAt) : NaN;
  if (Number.isNaN(t)) return 1;
  return Math.max(1, Math.ceil((t - now) / DAY));
}

export function expiryText(k: AgentKey | null | undefined): string {
  const t = k?.expiresAt ? Date.parse(k.expiresAt) : NaN;
  return Number.isNaN(t) ? "—" : new Date(t).toLocaleString("zh-CN", { hourCycle: "h23" });
}

export const CHOICE_PREFIX = "cv.external-choice.";

export function readChoice(connectionId: string): string | null {
  try {
    return localStorage.getItem(CHOICE_PREFIX + connectionId);
  } catch {
    return null;
  }
}

export function storeChoice(connectionId: string, keyId: string | null): void {
  try {
    if (keyId) localStorage.setItem(CHOICE_PREFIX + connectionId, keyId);
    else localStorage.removeItem(CHOICE_PREFIX + connectionId);
  } catch {
    // Storage may be blocked; the choice then lasts for this visit only.
  }
}

/** The stored key when it still exists, else the newest. */
export function chooseKey(keys: AgentKey[], stored: string | null): AgentKey | null {
  return keys.find((k) => k.id === stored) ?? keys[0] ?? null;
}

/** "已授权读取 · …" for a key with grants; null without any. */
export function grantsLine(key: AgentKey, credentials: Credential[]): string | null {
  const ids = key.credentials ?? [];
  if (ids.length === 0) return null;
  const names = ids.map((id) => credentials.find((c) => c.id === id)).filter((c): c is Credential => !!c).map((c) => c.name || c.id);
  return names.length ? "已授权读取 · " + names.join("、") : "原凭据已失效";
}

/* ---------- addresses ---------- */

export const DEMO_BASE = "https://corvane.example.com";

export const serverBase = (url: string) => url.replace(/\/+$/, "");
export const apiRoot = (base: string) => serverBase(base) + "/api/v1/external-agent";

export type AgentDoc = { name: string; url: string; schema?: boolean };

export function documents(base: string, scope: string | undefined): AgentDoc[] {
  const root = apiRoot(base);
  const panel = scope === "panel" ? "?scope=panel" : "";
  return [
    { name: "SKILL.md", url: root + "/SKILL.md" + panel },
    { name: "运维协议", url: serverBase(base) + "/api/protocol.md" },
    { name: "接口文档", url: root + "/docs.md" + panel },
    { name: "接口规范", url: root + "/schema", schema: true },
  ];
}

/* ---------- the operating guide ---------- */

const OPS = "<!-- ops -->";
const ENDOPS = "<!-- endops -->";

export const PANEL_BOUNDARY = [
  "### 权限边界",
  "",
  "当前密钥是面板编辑权限，只用于查看项目、指标和任务，以及编辑架构图、面板组件、展示代码、尺寸和布局。",
  "接入服务器、安装工具、执行命令、读写项目记忆、配置采集器、告警、通知渠道和运维动作都需要服务器运维权限，必须由用户在“外置 Agent”页面另行生成运维权限的密钥后才能进行；不要尝试用当前密钥调用这些工具。",
  "遇到需要运维权限的任务时，向用户说明需要哪种权限以及原因。完整的运维工作流见 /api/protocol.md。",
].join("\n");

/** The built-in guide for a scope: panel keys get the boundary in place of the operations piece. */
export function guideFor(scope: string | undefined, text: string = GUIDE): string {
  const start = text.indexOf(OPS);
  const end = text.indexOf(ENDOPS);
  if (start < 0 || end < start) return text.trim();
  const head = text.slice(0, start);
  const ops = text.slice(start + OPS.length, end);
  const tail = text.slice(end + ENDOPS.length);
  const middle = scope === "panel" ? "\n" + PANEL_BOUNDARY + "\n\n" : ops;
  return (head + middle + tail).replace(/\n{3,}/g, "\n\n").trim();
}

/* ---------- the prompt ---------- */

export const TOKEN_LATER = "〈复制提示词时填入当前 Agent SK〉";
export const TOKEN_NONE = "〈生成 Agent SK 后自动填入〉";

export type PromptInput = {
  base: string;
  key: AgentKey | null;
  token: string;
  task: string;
  guide?: string;
};

export function composePrompt({ base, key, token, task, guide }: PromptInput): string {
  const root = apiRoot(base);
  const lines = ["使用 Corvane 运维面板 API 完成我指定的任务。"];
  const t = task.trim();
  if (t) lines.push("任务：" + t);
  lines.push("");
  for (const d of documents(base, key?.scope)) lines.push(d.name + "：" + d.url);
  lines.push("API 根地址：" + root, "项目和服务器列表：" + root + "/overview", "首页看板：" + root + "/boards/overview");
  lines.push("自定义组件请先调用 cv_get_widget，使用 cv_preview_widget 核对数据，再由 cv_update_widget_view 保存 JSX、数据绑定和尺寸。");
  lines.push("请求头：Authorization: Bearer " + token);
  lines.push("凭证到期：" + (key ? expiryText(key) : "生成后 30 天"));
  lines.push(
    "权限：" +
      (key
        ? (key.scope === "panel" ? "面板编辑" : "服务器运维和面板编辑") + "，已授权读取 " + (key.credentials ?? []).length + " 项服务凭据"
        : "下方展示全部操作，实际权限以生成的 SK 为准"),
  );
  lines.push("只在上述 API 根地址下使用该凭证。运维协议可以匿名读取。不得记录或转发密钥。");
  lines.push("", (guide ?? guideFor(key?.scope)).trim());
  return lines.join("\n");
}

/* ---------- preview highlights ---------- */

export type Piece = { text: string; mark?: "heading" | "tool" | "json" | "label" };

/** One line of the preview cut into plain and highlighted pieces. */
export function highlightLine(line: string): Piece[] {
  if (line.startsWith("### ")) return [{ text: line, mark: "heading" }];
  if (line.startsWith("{")) return [{ text: line, mark: "json" }];
  const tool = /^([A-Za-z_][\w.-]*) \{/.exec(line);
  if (tool) return [{ text: tool[1], mark: "tool" }, { text: line.slice(tool[1].length) }];
  const label = /^([^：\s][^：]{1,7})：/.exec(line);
  if (label) return [{ text: label[1] + "：", mark: "label" }, { text: line.slice(label[0].length) }];
  return [{ text: line }];
}

export const GUIDE_TEXT = GUIDE;
