import { afterEach, describe, expect, test, vi } from "vitest";
import { INVALID_LINK, NOT_SHARED, READ_FAILED, readPublicBoard } from "./api";

const TOKEN = "sb_" + "a1".repeat(24);

function stubFetch(answer: () => Response | Promise<Response>) {
  const fetch = vi.fn(async (_url: string, _init?: RequestInit) => answer());
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe("reading a public board", () => {
  test("the token goes only in the body of a same-origin POST without credentials", async () => {
    const fetch = stubFetch(() => new Response(JSON.stringify({ title: "状态" }), { status: 200 }));
    await expect(readPublicBoard(TOKEN)).resolves.toEqual({ title: "状态" });
    expect(fetch).toHaveBeenCalledTimes(1);
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe("/api/public/status");
    expect(init).toMatchObject({
      method: "POST",
      credentials: "omit",
      mode: "same-origin",
      redirect: "error",
      cache: "no-store",
      referrerPolicy: "no-referrer",
    });
    expect(JSON.parse(String(init!.body))).toEqual({ token: TOKEN });
    expect(Object.keys(init!.headers as object).map((h) => h.toLowerCase())).not.toContain("authorization");
  });

  test.each([
    ["404", () => new Response(JSON.stringify({ error: "not found" }), { status: 404 }), NOT_SHARED],
    ["500", () => new Response(JSON.stringify({ error: "boom" }), { status: 500 }), READ_FAILED],
    ["a redirect or network failure", () => Promise.reject(new TypeError("Failed to fetch")), READ_FAILED],
    ["a page that is not JSON", () => new Response("<html>proxy</html>", { status: 200 }), READ_FAILED],
    ["a JSON list", () => new Response("[]", { status: 200 }), READ_FAILED],
  ])("%s", async (_name, answer, message) => {
    stubFetch(answer);
    await expect(readPublicBoard(TOKEN)).rejects.toThrow(message);
  });

  test.each(["sb_" + "A1".repeat(24), "sb_" + "a".repeat(47), ""])("malformed token %j fails without a request", async (token) => {
    const fetch = stubFetch(() => new Response("{}"));
    await expect(readPublicBoard(token)).rejects.toThrow(INVALID_LINK);
    expect(fetch).not.toHaveBeenCalled();
  });

  test("demo tokens are answered in the page", async () => {
    const fetch = stubFetch(() => new Response("{}"));
    await expect(readPublicBoard("demo_sample")).resolves.toMatchObject({ title: "灵犀写作 · 运行状态", tasks: true });
    await expect(readPublicBoard("demo_gone")).rejects.toThrow(NOT_SHARED);
    expect(fetch).not.toHaveBeenCalled();
  });
});
