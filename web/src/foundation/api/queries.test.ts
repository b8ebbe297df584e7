import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { getFiringCount, overviewQuery, projectQuery, tasksQuery } from "./queries";

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("cv.connections", JSON.stringify([{ id: "s1", name: "n", url: "http://127.0.0.1:9", token: "k", kind: "server" }]));
  localStorage.setItem("cv.active", "s1");
});
afterEach(() => vi.unstubAllGlobals());

describe("shared queries", () => {
  test.each([
    ["an array", [{ id: "alt_1" }, { id: "alt_2" }], 2],
    ["a count", { count: 7 }, 7],
    // Not a count the badge can show: an error, never a quiet zero.
    ["nothing usable", { items: [] }, "服务端返回的数据格式不对"],
    ["a login page", "<html>", "服务端返回的内容无法识别（可能被代理或登录页拦截）"],
  ])("firing count from %s", async (_n, body, want) => {
    const fetch = vi.fn(async (_url: string) => new Response(typeof body === "string" ? body : JSON.stringify(body)));
    vi.stubGlobal("fetch", fetch);
    if (typeof want === "number") await expect(getFiringCount()).resolves.toBe(want);
    else await expect(getFiringCount()).rejects.toMatchObject({ name: "RequestError", message: want, status: 200 });
    expect(fetch.mock.calls[0][0]).toBe("http://127.0.0.1:9/api/alerts?status=firing&count=1");
  });

  test("a project's previous range stays shown, another project's does not", () => {
    const placeholder = projectQuery("prj_a", "7d").placeholderData as (prev: unknown, q?: { queryKey: unknown[] }) => unknown;
    expect(placeholder("old", { queryKey: ["project", "prj_a", "24h"] })).toBe("old");
    expect(placeholder("old", { queryKey: ["project", "prj_b", "24h"] })).toBeUndefined();
  });

  test("a short overview keeps the rows that did not change; a big installation's is taken as it is", () => {
    const share = overviewQuery().structuralSharing as (last: unknown, next: unknown) => any;
    const answer = (n: number) => ({ projects: Array.from({ length: n }, (_, i) => ({ project: { id: "prj_" + i, name: "项目 " + i } })) });
    const [short, shortAgain] = [answer(4), answer(4)];
    expect(share(short, shortAgain).projects[0]).toBe(short.projects[0]);
    const [long, longAgain] = [answer(5000), answer(5000)];
    expect(share(long, longAgain)).toBe(longAgain);
  });

  test("ids from the address cannot change the request path", async () => {
    const fetch = vi.fn(async (_url: string) => new Response("[]"));
    vi.stubGlobal("fetch", fetch);
    const q = tasksQuery("x&limit=1#");
    await (q.queryFn as any)({ signal: new AbortController().signal });
    expect(fetch.mock.calls[0][0]).toBe("http://127.0.0.1:9/api/tasks?project=x%26limit%3D1%23&limit=200");
  });
});
