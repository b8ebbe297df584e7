// Notification channel kinds and the rules of the channel list and editor.
import { relativeTime } from "../../foundation/display/time";

export type ChannelField = { key: string; label: string; placeholder?: string };
export type ChannelKind = { code: string; label: string; fields: readonly ChannelField[]; hint?: string };

export type Channel = {
  id: string;
  name?: string;
  type?: string;
  projectId?: string;
  config?: Record<string, string>;
  secrets?: Record<string, unknown>;
  minSeverity?: string;
  enabled?: boolean;
  lastError?: string;
  lastSentAt?: string;
};

export const SCRIPT_ENDPOINT_PLACEHOLDER = "https://notify.example.com/api/send";

// Placeholders only: the page never talks to a provider.
export const CHANNEL_KINDS: readonly ChannelKind[] = [
  { code: "script", label: "自定义通知 · JavaScript", fields: [], hint: "新建渠道默认关闭。保存后可先预演，再单独测试。" },
  {
    code: "bark",
    label: "Bark（iOS 推送）",
    fields: [
      { key: "key", label: "Device Key", placeholder: "Bark App 里的 key" },
      { key: "server", label: "服务器（可选）", placeholder: "https://api.day.app" },
    ],
    hint: "严重告警会以「时效性通知」响铃",
  },
  {
    code: "feishu",
    label: "飞书机器人",
    fields: [{ key: "webhook", label: "Webhook 地址", placeholder: "https://open.feishu.cn/open-apis/bot/v2/hook/…" }],
  },
  {
    code: "dingtalk",
    label: "钉钉机器人",
    fields: [{ key: "webhook", label: "Webhook 地址", placeholder: "https://oapi.dingtalk.com/robot/send?access_token=…" }],
    hint: "关键词安全设置请包含「Corvane」或项目名",
  },
  {
    code: "wecom",
    label: "企业微信机器人",
    fields: [{ key: "webhook", label: "Webhook 地址", placeholder: "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=…" }],
  },
  { code: "serverchan", label: "Server 酱（微信）", fields: [{ key: "sendKey", label: "SendKey" }] },
  { code: "pushplus", label: "PushPlus（微信）", fields: [{ key: "token", label: "Token" }] },
  {
    code: "telegram",
    label: "Telegram",
    fields: [
      { key: "botToken", label: "Bot Token" },
      { key: "chatId", label: "Chat ID" },
      { key: "apiBase", label: "API 地址（可选，可填反代）", placeholder: "https://api.telegram.org" },
    ],
  },
  {
    code: "ntfy",
    label: "ntfy",
    fields: [
      { key: "topic", label: "Topic" },
      { key: "server", label: "服务器（可选）", placeholder: "https://ntfy.sh" },
      { key: "token", label: "Token（可选）" },
    ],
  },
  {
    code: "webhook",
    label: "通用 Webhook",
    fields: [
      { key: "url", label: "URL" },
      { key: "authorization", label: "Authorization 头（可选）" },
    ],
    hint: "POST JSON {title, message, source, at}",
  },
];

export function kindOf(code: string | undefined): ChannelKind | undefined {
  return CHANNEL_KINDS.find((k) => k.code === code);
}

/** A kind without a label shows by its code. */
export function kindLabel(code: string | undefined): string {
  return kindOf(code)?.label ?? code ?? "";
}

export const SEVERITIES = [
  { value: "info", label: "全部（含恢复通知、授权提醒）" },
  { value: "warning", label: "警告及以上" },
  { value: "critical", label: "仅严重" },
] as const;

export function levelWord(minSeverity: string | undefined): string {
  if (minSeverity === "critical") return "仅严重";
  if (minSeverity === "info") return "全部";
  return "警告及以上";
}

export const DEFAULT_SCRIPT = `// 构造发往请求地址的通知请求；返回 null 跳过本次事件。
function build(event, params, secrets) {
  const headers = secrets.token ? { Authorization: "Bearer " + secrets.token } : {};
  return {
    method: "POST",
    headers,
    body: {
      project: event.project,
      title: event.title,
      message: event.message,
      severity: event.severity,
    },
  };
}

// 服务商返回 2xx 即视为已受理。
function accept(status, data) {
  return status >= 200 && status < 300;
}
`;

export function defaultConfig(type: string): Record<string, string> {
  return type === "script" ? { endpoint: "", params: "{}", code: DEFAULT_SCRIPT } : {};
}

/** The muted line under a channel's name. */
export function channelMeta(c: Channel, projectNames: Map<string, string>, now = Date.now()): string {
  let line = kindLabel(c.type) + " · " + levelWord(c.minSeverity);
  if (c.projectId) line += " · " + (projectNames.get(c.projectId) ?? "指定项目");
  if (c.lastSentAt) line += " · 上次推送 " + relativeTime(c.lastSentAt, now);
  return line;
}

/* Secret bindings of script channels */

export type SecretRow = { name: string; value: string; bound: boolean };

export const SECRET_NAME = /^[A-Za-z][A-Za-z0-9_]{0,63}$/;
export const SECRET_NAME_ERROR = "字段名须以字母开头，仅含字母、数字或下划线，且不能重复";
export const SECRET_EMPTY_ERROR = "请填写私密字段的值，或移除空行";

/**
 * The `secrets` object of a save: every bound name starts as "" (removed); a filled row sets its value;
 * a bound row left empty is taken out again, so the server keeps what it has.
 */
export function buildSecrets(
  rows: readonly SecretRow[],
  boundNames: readonly string[],
): { ok: true; secrets: Record<string, string> } | { ok: false; message: string } {
  const secrets: Record<string, string> = {};
  for (const name of boundNames) secrets[name] = "";
  const seen = new Set<string>();
  for (const row of rows) {
    const name = row.name.trim();
    if (!SECRET_NAME.test(name) || seen.has(name)) return { ok: false, message: SECRET_NAME_ERROR };
    seen.add(name);
    if (row.value !== "") secrets[name] = row.value;
    else if (row.bound) delete secrets[name];
    else return { ok: false, message: SECRET_EMPTY_ERROR };
  }
  return { ok: true, secrets };
}

export function boundSecretNames(c: Channel | null | undefined): string[] {
  const s = c?.secrets;
  return s && typeof s === "object" && !Array.isArray(s) ? Object.keys(s) : [];
}

/* Editor form */

export type ChannelForm = {
  type: string;
  name: string;
  projectId: string;
  config: Record<string, string>;
  minSeverity: string;
  secrets: SecretRow[];
};

export function newForm(): ChannelForm {
  return { type: "script", name: "", projectId: "", config: defaultConfig("script"), minSeverity: "warning", secrets: [] };
}

export function formOf(c: Channel): ChannelForm {
  const type = c.type ?? "webhook";
  const config: Record<string, string> = {};
  for (const [k, v] of Object.entries(c.config ?? {})) config[k] = typeof v === "string" ? v : String(v ?? "");
  if (type === "script") {
    config.endpoint ??= "";
    config.params ??= "{}";
    config.code ??= "";
  }
  return {
    type,
    name: c.name ?? "",
    projectId: c.projectId ?? "",
    config,
    minSeverity: c.minSeverity || "warning",
    secrets: boundSecretNames(c).map((name) => ({ name, value: "", bound: true })),
  };
}

/** A change of kind starts the settings over and drops every secret row. */
export function changeKind(form: ChannelForm, type: string): ChannelForm {
  return { ...form, type, config: defaultConfig(type), secrets: [] };
}

/** The fields shown for the kind, so a setting of another kind never travels along. */
function shownConfig(form: ChannelForm): Record<string, string> {
  const kind = kindOf(form.type);
  // An unknown kind has no field table: its settings go back as they came.
  if (!kind) return { ...form.config };
  const keys = kind.code === "script" ? ["endpoint", "params", "code"] : kind.fields.map((f) => f.key);
  const out: Record<string, string> = {};
  for (const k of keys) out[k] = form.config[k] ?? "";
  return out;
}

export function saveBody(
  form: ChannelForm,
  boundNames: readonly string[],
): { ok: true; body: Record<string, unknown> } | { ok: false; message: string } {
  const body: Record<string, unknown> = {
    type: form.type,
    name: form.name.trim() || kindLabel(form.type),
    projectId: form.projectId,
    config: shownConfig(form),
    minSeverity: form.minSeverity,
  };
  if (form.type === "script") {
    const built = buildSecrets(form.secrets, boundNames);
    if (!built.ok) return built;
    body.secrets = built.secrets;
  }
  return { ok: true, body };
}

export function saveNotice(isNew: boolean, type: string): string {
  return isNew && type === "script" ? "已保存，渠道暂未启用" : "已保存通知渠道";
}

/** The endpoint may not change while secrets are bound, so they never leave for a new address. */
export function endpointLocked(boundNames: readonly string[]): boolean {
  return boundNames.length > 0;
}

/* Test and dry run */

export type TestAnswer = { demo?: unknown; skipped?: unknown; preview?: unknown; method?: unknown; sent?: unknown } | null | undefined;

export function testNotice(answer: TestAnswer, type: string | undefined): { text: string; kind: "info" | "error" } {
  const a = answer && typeof answer === "object" ? answer : {};
  if (a.demo) return { text: "演示模式不执行脚本，也不会发出通知", kind: "info" };
  if (a.skipped) return { text: "脚本选择跳过本次通知", kind: "info" };
  if (a.preview) return { text: `预演通过 · 已构造 ${typeof a.method === "string" && a.method ? a.method : "POST"} 请求，未发送`, kind: "info" };
  if (a.sent || type !== "script") return { text: "服务商已受理测试请求", kind: "info" };
  return { text: "服务商未确认受理", kind: "error" };
}

export function testQuestion(c: Channel): string {
  return `向「${c.name ?? ""}」发送一条真实测试通知？即使渠道关闭也会发送，可能产生费用。`;
}

export function deleteQuestion(c: Channel): string {
  return `删除渠道「${c.name ?? ""}」？`;
}
