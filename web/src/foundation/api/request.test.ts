import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { api, request, RequestError } from "./request";
import { getActiveConnection } from "../connections/store";
import { provideDemoService } from "./demoLink";
import { MALFORMED_ANSWER, list, obj, str } from "./shape";

type Call = { url: string; init: RequestInit };

function useServer(reply: (call: Call) => Response | Promise<Response>) {
  const calls: Call[] = [];
  vi.stubGlobal("fetch", vi.fn(async (url: string, init: RequestInit) => {
    const call = { url: String(url), init };
    calls.push(call);
    return reply(call);
  }));
  return calls;
}

const header = (c: Call, name: string) => (c.init.headers as Record<string, string>)[name];

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("cv.connections", JSON.stringify([{ id: "abc12345", name: "香港", url: "http://127.0.0.1:7241", token: "cv_secret", kind: "server" }]));
  localStorage.setItem("cv.active", "abc12345");
});
afterEach(() => vi.unstubAllGlobals());

describe("request", () => {
  test("sends the key and JSON body, returns the parsed answer", async () => {
    const calls = useServer(() => new Response('{"id":"prj_1"}', { status: 201 }));
    await expect(api.post("/api/projects", { name: "灵犀" })).resolves.toEqual({ id: "prj_1" });
    expect(calls[0].url).toBe("http://127.0.0.1:7241/api/projects");
    expect(calls[0].init.method).toBe("POST");
    expect(calls[0].init.body).toBe('{"name":"灵犀"}');
    expect(header(calls[0], "Authorization")).toBe("Bearer cv_secret");
    expect(header(calls[0], "Content-Type")).toBe("application/json");
  });

  test.each([
    ["post", () => api.post("/api/x"), "{}"],
    ["patch", () => api.patch("/api/x"), "{}"],
    ["request POST without body", () => request("POST", "/api/x"), "{}"],
    ["get", () => api.get("/api/x"), undefined],
    ["delete", () => api.delete("/api/x"), undefined],
  ])("%s body is %s and Content-Type follows it", async (_n, send, body) => {
    const calls = useServer(() => new Response(""));
    await send();
    expect(calls[0].init.body).toBe(body);
    expect(header(calls[0], "Content-Type")).toBe(body === undefined ? undefined : "application/json");
  });

  test.each([
    ["GET", "/api/ping"],
    ["POST", "/api/login/exchange"],
    ["POST", "/api/public/status"],
  ] as const)("%s %s goes without the key", async (method, path) => {
    const calls = useServer(() => new Response("{}"));
    await request(method, path);
    expect(header(calls[0], "Authorization")).toBeUndefined();
    expect(calls[0].url).not.toContain("cv_secret");
  });

  test.each([
    ["a JSON error", 409, '{"error":"名称已存在"}', "名称已存在"],
    ["an HTML 502", 502, "<html><body>Bad Gateway</body></html>", "HTTP 502"],
    ["an empty 500", 500, "", "HTTP 500"],
    ["a 401 with the key hint", 401, '{"error":"unauthorized"}', "unauthorized（连接密钥可能已失效，可在连接页重新连接）"],
    ["an empty 401 with the key hint", 401, "", "HTTP 401（连接密钥可能已失效，可在连接页重新连接）"],
  ])("%s fails with its message and status", async (_n, status, text, message) => {
    useServer(() => new Response(text, { status }));
    const err = await api.get("/api/overview").catch((e) => e);
    expect(err).toBeInstanceOf(RequestError);
    expect(err).toMatchObject({ message, status });
  });

  test.each([
    ["a big answer of the shape", true],
    ["a big answer of another shape", false],
  ])("%s is checked like a small one", async (_n, fits) => {
    // Past a few million characters the check waits for the next task; it still decides.
    const items = Array.from({ length: 60_000 }, (_, i) => ({ id: fits ? "p" + i : i, note: "x".repeat(60) }));
    useServer(() => new Response(JSON.stringify(items)));
    const got = api.get<unknown[]>("/api/projects", undefined, list(obj({ id: str })));
    if (fits) await expect(got).resolves.toHaveLength(items.length);
    else await expect(got).rejects.toMatchObject({ message: MALFORMED_ANSWER, status: 200 });
  });

  test("a 401 leaves the connection active", async () => {
    useServer(() => new Response("", { status: 401 }));
    await api.get("/api/overview").catch(() => {});
    expect(getActiveConnection()?.id).toBe("abc12345");
  });

  test.each([
    ["empty 2xx", "", null],
    ["plain text", "pong", "pong"],
  ])("%s reads as %j", async (_n, text, want) => {
    useServer(() => new Response(text, { status: 200 }));
    await expect(api.get("/api/x")).resolves.toEqual(want);
  });

  test("a network failure names its cause, status 0", async () => {
    useServer(() => Promise.reject(new TypeError("Failed to fetch")));
    await expect(api.get("/api/x")).rejects.toMatchObject({ message: "无法连接服务器：Failed to fetch", status: 0 });
  });

  test("an abort stays an abort", async () => {
    useServer((c) => new Promise((_, reject) => c.init.signal!.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")))));
    const ctl = new AbortController();
    const p = api.get("/api/x", ctl.signal);
    ctl.abort();
    const err: any = await p.catch((e) => e);
    expect(err).not.toBeInstanceOf(RequestError);
    expect(err.name).toBe("AbortError");
  });

  test.each([
    ["none active", null],
    ["active id missing", "gone"],
  ])("%s: 未连接服务器 without any request", async (_n, active) => {
    const calls = useServer(() => new Response("{}"));
    if (active === null) localStorage.removeItem("cv.active");
    else localStorage.setItem("cv.active", active);
    await expect(api.get("/api/x")).rejects.toMatchObject({ message: "未连接服务器", status: 0 });
    expect(calls).toHaveLength(0);
  });

  test("the demo connection is answered in the page", async () => {
    const calls = useServer(() => new Response("{}"));
    localStorage.setItem("cv.active", "demo");
    const previous = provideDemoService(async () => ({ demoRequest: async (m: string, p: string, b: unknown) => ({ m, p, b }), demoSubscribe: () => () => {} }));
    await expect(api.post("/api/projects")).resolves.toEqual({ m: "POST", p: "/api/projects", b: {} });
    expect(calls).toHaveLength(0);
    provideDemoService(previous);
  });
});
