import { getActiveConnection } from "../connections/store";
import { RequestError } from "./errors";
import { checked, type Guard } from "./shape";
import { loadDemoService, type DemoService } from "./demoLink";
import { bodyFor, errorMessage, headersFor, isOpenCall, isSuccess, joinUrl, parseBody, type Method } from "./protocol";

export { RequestError } from "./errors";
export { queryClient, resetQueryClient, invalidate, invalidateKey } from "./client";

const BIG_ANSWER_CHARS = 4_000_000;
const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function isAbort(err: unknown, signal?: AbortSignal): boolean {
  return !!signal?.aborted || (err instanceof DOMException && err.name === "AbortError");
}

function failureText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/**
 * The one request function: adds the key, reads the answer, turns failures into RequestError.
 * With a guard, an answer that is not the shape its caller reads is a RequestError too.
 */
export async function request<T = unknown>(method: Method, path: string, body?: unknown, signal?: AbortSignal, guard?: Guard): Promise<T> {
  const conn = getActiveConnection();
  if (!conn) throw new RequestError("未连接服务器", 0);
  const payload = bodyFor(method, body);

  if (conn.kind === "demo") {
    let demo: DemoService;
    try {
      demo = await loadDemoService();
    } catch (err) {
      throw new RequestError("无法加载演示数据：" + failureText(err), 0);
    }
    const answer = await demo.demoRequest(method, path, payload);
    return guard ? checked<T>(answer, 200, guard) : (answer as T);
  }

  const hasBody = payload !== undefined;
  let res: Response;
  let text: string;
  try {
    res = await fetch(joinUrl(conn.url, path), {
      method,
      headers: headersFor(conn.token, isOpenCall(method, path), hasBody),
      body: hasBody ? JSON.stringify(payload) : undefined,
      signal,
    });
    text = await res.text();
  } catch (err) {
    // A cancelled request stays an abort so callers can tell it from a failure.
    if (isAbort(err, signal)) throw err;
    throw new RequestError("无法连接服务器：" + failureText(err), 0);
  }

  const parsed = parseBody(text);
  if (!isSuccess(res.status)) throw new RequestError(errorMessage(res.status, parsed), res.status);
  // A big answer's parse is a long task already; checking its shape waits for the next one.
  if (guard && text.length > BIG_ANSWER_CHARS) await nextTask();
  return guard ? checked<T>(parsed, res.status, guard) : (parsed as T);
}

export const api = {
  get: <T = unknown>(path: string, signal?: AbortSignal, guard?: Guard) => request<T>("GET", path, undefined, signal, guard),
  post: <T = unknown>(path: string, body?: unknown, guard?: Guard) => request<T>("POST", path, body ?? {}, undefined, guard),
  patch: <T = unknown>(path: string, body?: unknown, guard?: Guard) => request<T>("PATCH", path, body ?? {}, undefined, guard),
  delete: <T = unknown>(path: string, guard?: Guard) => request<T>("DELETE", path, undefined, undefined, guard),
};
