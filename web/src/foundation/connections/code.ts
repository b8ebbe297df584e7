// Server addresses and the "cv1:" connection code. Pure functions.

/** Trims, drops trailing slashes and adds "http://" when no http(s) scheme is given. */
export function normaliseAddress(text: string): string {
  const t = String(text ?? "").trim().replace(/\/+$/, "");
  if (t && !/^https?:\/\//i.test(t)) return "http://" + t;
  return t;
}

const PREFIX = "cv1:";
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

function decodeBase64Url(text: string): string | null {
  let b64 = text.replace(/-/g, "+").replace(/_/g, "/");
  while (b64.length % 4 !== 0) b64 += "=";
  if (!BASE64.test(b64)) return null;
  try {
    const bin = atob(b64);
    const bytes = Uint8Array.from(bin, (ch) => ch.charCodeAt(0));
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

function encodeBase64Url(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let bin = "";
  for (const b of bytes) bin += String.fromCharCode(b);
  return btoa(bin).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

/** The address, key and name inside a connection code, or null when the text is no valid code. */
export function parseConnectionCode(text: string): { url: string; token: string; name: string } | null {
  const t = String(text ?? "").trim();
  if (!t.startsWith(PREFIX)) return null;
  const json = decodeBase64Url(t.slice(PREFIX.length));
  if (json === null) return null;
  let obj: unknown;
  try {
    obj = JSON.parse(json);
  } catch {
    return null;
  }
  if (!obj || typeof obj !== "object" || Array.isArray(obj)) return null;
  const { u, t: key, n } = obj as Record<string, unknown>;
  if (typeof u !== "string" || u === "") return null;
  if (typeof key !== "string" || key.trim() === "") return null;
  return { url: normaliseAddress(u), token: key.trim(), name: typeof n === "string" ? n : "" };
}

export function encodeConnectionCode(fields: { u: string; t: string; n?: string }): string {
  return PREFIX + encodeBase64Url(JSON.stringify(fields));
}

/** The origin a url talks to: http or https only, never with a user name or password in it. */
export function targetOrigin(url: string): string | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") return null;
  if (parsed.username || parsed.password) return null;
  return parsed.origin;
}
