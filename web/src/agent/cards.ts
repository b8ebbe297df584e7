// Rules of the interactive cards: answers to questions and checks of credential forms.
import type { Ask, AskQuestion, CredentialForm } from "./types";

/** A card with one single-choice question answers on the first click and has no confirm button. */
export const answersAtOnce = (ask: Ask) => (ask.questions ?? []).length === 1 && !ask.questions![0].multi;

export const hasTextFields = (ask: Ask) => ask.kind !== "confirm";

export const fieldPlaceholder = (q: AskQuestion) => ((q.options ?? []).length ? "或者输入其他答案…" : "输入你的回答…");

/** For every question: the chosen labels, then the typed text when it is not blank. */
export function buildAnswer(
  ask: Ask,
  chosen: Record<string, string[]>,
  typed: Record<string, string>,
): Record<string, string[]> {
  const out: Record<string, string[]> = {};
  for (const q of ask.questions ?? []) {
    const list = [...(chosen[q.id] ?? [])];
    const text = hasTextFields(ask) ? (typed[q.id] ?? "").trim() : "";
    if (text) list.push(text);
    out[q.id] = list;
  }
  return out;
}

/** A click on an option: toggles it (multi) or makes it the only choice (single). */
export function toggleChoice(current: string[], label: string, multi: boolean): string[] {
  if (!multi) return [label];
  return current.includes(label) ? current.filter((l) => l !== label) : [...current, label];
}

function flatten(v: unknown): string[] {
  if (typeof v === "string") return [v];
  if (typeof v === "number" || typeof v === "boolean") return [String(v)];
  if (Array.isArray(v)) return v.flatMap(flatten);
  if (v && typeof v === "object") return Object.values(v).flatMap(flatten);
  return [];
}

/** The accepted answer as one line: a string unchanged, an object's values joined by "、". */
export function answerText(answer: Ask["answer"]): string {
  if (typeof answer === "string") return answer || "—";
  const parts = flatten(answer).filter((s) => s !== "");
  return parts.length ? parts.join("、") : "—";
}

/** The refusal text of a credential form, or null when it may be sent. */
export function checkForm(form: CredentialForm, values: Record<string, string>): string | null {
  for (const f of form.fields ?? []) {
    if (f.required && !(values[f.name] ?? "").trim()) return "请填写" + (f.label || f.name);
  }
  // Only a form that asks for a password or key can be short of both.
  const asksSecret = (form.fields ?? []).some((f) => f.name === "password" || f.name === "privateKey");
  if (asksSecret && !(values.password ?? "") && !(values.privateKey ?? "")) return "请填写密码或私钥";
  return null;
}

export function initialValues(form: CredentialForm): Record<string, string> {
  const out: Record<string, string> = {};
  for (const f of form.fields ?? []) out[f.name] = typeof f.value === "string" ? f.value : f.value == null ? "" : String(f.value);
  return out;
}

/** Where the authorization card may send the browser: web pages only. */
export function safeLink(url: string): string | null {
  try {
    const u = new URL(url);
    return u.protocol === "http:" || u.protocol === "https:" ? u.href : null;
  } catch {
    return null;
  }
}
