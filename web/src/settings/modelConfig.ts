// The model panel's rules: protocols, the saved-key hint, per-protocol memory of typed values, the save body.

export type Protocol = "openai" | "responses" | "anthropic" | "gemini";

export const PROTOCOLS: readonly { code: Protocol; label: string; path: string; suffix: string }[] = [
  { code: "openai", label: "OpenAI 兼容", path: "/chat/completions", suffix: "/v1" },
  { code: "responses", label: "OpenAI Responses", path: "/responses", suffix: "/v1" },
  { code: "anthropic", label: "Anthropic 兼容", path: "/v1/messages", suffix: "" },
  { code: "gemini", label: "Gemini", path: "/v1beta/models/…:generateContent", suffix: "/v1beta" },
];

export const THINKING_LEVELS = [
  { value: "off", label: "关闭" },
  { value: "low", label: "低" },
  { value: "medium", label: "中" },
  { value: "high", label: "高" },
] as const;

export const MASKED_KEY = "••••••••";
export const MODEL_SEARCH_FROM = 8;

export function protocolOf(code: unknown): (typeof PROTOCOLS)[number] {
  return PROTOCOLS.find((p) => p.code === code) ?? PROTOCOLS[0];
}

export function basePlaceholder(code: Protocol): string {
  return "https://api.example.com" + protocolOf(code).suffix;
}

/** Base addresses compare after trimming, dropping trailing slashes and then one trailing "/v1". */
export function normaliseBase(url: string | undefined): string {
  return (url ?? "").trim().replace(/\/+$/, "").replace(/\/v1$/, "");
}

export type ModelSettings = {
  modelProtocol?: string;
  modelBaseUrl?: string;
  model?: string;
  models?: string[];
  thinkingLevel?: string;
  hasApiKey?: boolean;
};

/** Hint and placeholder of the key field: an empty field keeps the stored key only for the same address. */
export function keyField(saved: ModelSettings | undefined, typedBase: string): { hint: string; placeholder: string; keeps: boolean } {
  const keeps = !!saved?.hasApiKey && normaliseBase(typedBase) === normaliseBase(saved?.modelBaseUrl);
  return keeps
    ? { hint: "留空沿用已保存的密钥", placeholder: MASKED_KEY, keeps }
    : { hint: "密钥仅保存在你的服务端", placeholder: "填写此接口的密钥", keeps };
}

/** Servers older than the protocol choice know only the OpenAI-compatible one. */
export function needsServerUpdate(protocol: Protocol, saved: ModelSettings | undefined): boolean {
  return protocol !== "openai" && !saved?.modelProtocol;
}

export function modelForSave(protocol: Protocol, model: string): string {
  const m = model.trim();
  return protocol === "gemini" ? m.replace(/^models\//, "") : m;
}

export function filterModels(models: readonly string[], search: string): string[] {
  const q = search.trim().toLowerCase();
  return q ? models.filter((m) => m.toLowerCase().includes(q)) : [...models];
}

/** What the form holds for one protocol; the key lives only here, never in the cache. */
export type ProtocolValues = { baseUrl: string; apiKey: string; model: string; models: string[] };

export type ModelForm = {
  protocol: Protocol;
  values: ProtocolValues;
  thinking: string;
  // Values typed for the protocols the user switched away from, while the form is shown.
  kept: Partial<Record<Protocol, ProtocolValues>>;
};

const EMPTY_VALUES: ProtocolValues = { baseUrl: "", apiKey: "", model: "", models: [] };

export function formFromSettings(s: ModelSettings | undefined): ModelForm {
  return {
    protocol: protocolOf(s?.modelProtocol).code,
    values: {
      baseUrl: s?.modelBaseUrl ?? "",
      apiKey: "",
      model: s?.model ?? "",
      models: Array.isArray(s?.models) ? s!.models!.filter((m) => typeof m === "string") : [],
    },
    thinking: THINKING_LEVELS.some((t) => t.value === s?.thinkingLevel) ? s!.thinkingLevel! : "medium",
    kept: {},
  };
}

/** Switching keeps what was typed for the protocol left and restores what was typed for the one chosen. */
export function switchProtocol(form: ModelForm, next: Protocol): ModelForm {
  if (next === form.protocol) return form;
  const kept = { ...form.kept, [form.protocol]: form.values };
  const restored = kept[next] ?? EMPTY_VALUES;
  delete kept[next];
  return { ...form, protocol: next, values: { ...restored, models: [...restored.models] }, kept };
}

export function canDiscover(form: ModelForm, saved: ModelSettings | undefined): boolean {
  return !needsServerUpdate(form.protocol, saved) && form.values.baseUrl.trim() !== "";
}

export function canSave(form: ModelForm, saved: ModelSettings | undefined): boolean {
  return canDiscover(form, saved) && form.values.model.trim() !== "";
}

export function discoverBody(form: ModelForm) {
  return { modelProtocol: form.protocol, baseUrl: form.values.baseUrl.trim(), apiKey: form.values.apiKey.trim() };
}

export function saveBody(form: ModelForm): Record<string, unknown> {
  const body: Record<string, unknown> = {
    modelProtocol: form.protocol,
    modelBaseUrl: form.values.baseUrl.trim(),
    model: modelForSave(form.protocol, form.values.model),
    models: form.values.models,
    thinkingLevel: form.thinking,
  };
  const key = form.values.apiKey.trim();
  if (key) body.modelApiKey = key;
  return body;
}
