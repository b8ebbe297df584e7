// The one read of the public page. It runs without a connection, so it does not go through
// the panel's request function: the token travels only in the body, to this page's own origin.
import { checkToken } from "./token";
import type { PublicBoard } from "./types";

export const PUBLIC_STATUS_PATH = "/api/public/status";
export const INVALID_LINK = "分享链接无效";
export const NOT_SHARED = "看板不存在或已停止分享";
export const READ_FAILED = "读取失败，请检查网络或代理配置";

export class PublicReadError extends Error {
  kind: "invalid" | "gone" | "failed";
  constructor(kind: "invalid" | "gone" | "failed") {
    super(kind === "invalid" ? INVALID_LINK : kind === "gone" ? NOT_SHARED : READ_FAILED);
    this.name = "PublicReadError";
    this.kind = kind;
  }
}

function asBoard(body: unknown): PublicBoard {
  if (!body || typeof body !== "object" || Array.isArray(body)) throw new PublicReadError("failed");
  return body as PublicBoard;
}

async function demoRead(token: string): Promise<PublicBoard> {
  let answer: unknown;
  try {
    const demo = await import("../demo/service");
    answer = await demo.demoRequest("POST", PUBLIC_STATUS_PATH, { token });
  } catch (err) {
    const status = (err as { status?: unknown })?.status;
    throw new PublicReadError(status === 404 ? "gone" : "failed");
  }
  return asBoard(answer);
}

async function serverRead(token: string, signal?: AbortSignal): Promise<PublicBoard> {
  let res: Response;
  let text: string;
  try {
    res = await fetch(PUBLIC_STATUS_PATH, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ token }),
      credentials: "omit",
      mode: "same-origin",
      redirect: "error",
      cache: "no-store",
      referrerPolicy: "no-referrer",
      signal,
    });
    text = await res.text();
  } catch (err) {
    if (signal?.aborted) throw err;
    throw new PublicReadError("failed");
  }
  if (res.status === 404) throw new PublicReadError("gone");
  if (res.status < 200 || res.status >= 300) throw new PublicReadError("failed");
  try {
    return asBoard(JSON.parse(text));
  } catch {
    throw new PublicReadError("failed");
  }
}

/** Reads the public board behind a token; a malformed token fails before anything is sent. */
export function readPublicBoard(token: string, signal?: AbortSignal): Promise<PublicBoard> {
  const check = checkToken(token);
  if (check.kind === "invalid") return Promise.reject(new PublicReadError("invalid"));
  return check.kind === "demo" ? demoRead(check.token) : serverRead(check.token, signal);
}
