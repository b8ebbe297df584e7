// The Panel server's common protocol: addresses, which calls carry the key, bodies, answers, errors.

export type Method = "GET" | "POST" | "PATCH" | "DELETE";

/** Base URL + path (with its query); never two slashes at the seam. */
export function joinUrl(base: string, path: string): string {
  const b = base.replace(/\/+$/, "");
  if (!path) return b;
  return path.startsWith("/") || path.startsWith("?") ? b + path : b + "/" + path;
}

const OPEN_CALLS = new Set(["GET /api/ping", "POST /api/login/exchange", "POST /api/public/status"]);

/** The three calls that go out without the bearer key. */
export function isOpenCall(method: string, path: string): boolean {
  const bare = path.split(/[?#]/, 1)[0];
  return OPEN_CALLS.has(method.toUpperCase() + " " + bare);
}

/** The body to send: POST and PATCH always carry one (`{}` when empty), GET and DELETE none. */
export function bodyFor(method: Method, body?: unknown): unknown {
  if (method === "POST" || method === "PATCH") return body === undefined || body === null ? {} : body;
  return undefined;
}

export function headersFor(token: string, open: boolean, hasBody: boolean): Record<string, string> {
  const headers: Record<string, string> = {};
  if (!open && token) headers.Authorization = "Bearer " + token;
  if (hasBody) headers["Content-Type"] = "application/json";
  return headers;
}

/** Empty text reads as null, JSON as its value, anything else as the text itself. */
export function parseBody(text: string): unknown {
  if (text === "") return null;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export const KEY_HINT = "（连接密钥可能已失效，可在连接页重新连接）";

/** The body's `error` string when there is one, else "HTTP " + status; a refused key also says where to mend it. */
export function errorMessage(status: number, body: unknown): string {
  let text = "HTTP " + status;
  if (body && typeof body === "object" && !Array.isArray(body)) {
    const e = (body as { error?: unknown }).error;
    if (typeof e === "string" && e !== "") text = e;
  }
  return status === 401 ? text + KEY_HINT : text;
}

export function isSuccess(status: number): boolean {
  return status >= 200 && status < 300;
}
