// Demo mode in headless Chromium: entering it from the connect screen, and the demo
// data answering in the page instead of the network; plus the stand-in's demo backend.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { startStandin, type Standin } from "./standin/server";
import { demoBackend } from "./standin/demo-backend";

let browser: Browser;
let pages: PageServer;
let page: GuardedPage | undefined;

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
});
afterEach(async () => {
  await page?.context().close();
  page = undefined;
});

describe("demo mode in the page", () => {
  test("先看看演示数据 enters the demo and the overview is answered in-page", async () => {
    page = await newPage(browser, { baseURL: pages.url });
    const apiCalls: string[] = [];
    const chunks: string[] = [];
    page.on("request", (req) => {
      const url = new URL(req.url());
      if (url.pathname.startsWith("/api/")) apiCalls.push(req.method() + " " + url.pathname);
      if (/\/assets\/service-[\w-]+\.js$/.test(url.pathname)) chunks.push(url.pathname);
    });
    await page.goto("/connect");
    await page.getByRole("button", { name: "先看看演示数据" }).waitFor();
    // The demo service is its own chunk, fetched only once the demo is chosen.
    expect(chunks).toEqual([]);
    await page.getByRole("button", { name: "先看看演示数据" }).click();

    await page.getByText("演示模式", { exact: true }).first().waitFor();
    await expect.poll(() => new URL(page!.url()).pathname).toBe("/");
    await expect.poll(() => page!.evaluate(() => localStorage.getItem("cv.active"))).toBe("demo");
    // The frame's overview query feeds the alert badge: two firing demo alerts.
    await page.getByLabel("2 条告警").first().waitFor();
    expect(chunks).toHaveLength(1);
    await screenshot(page, "demo-overview");

    // Reloading keeps the demo connection, and still nothing is asked of a server.
    await page.reload();
    await page.getByLabel("2 条告警").first().waitFor();
    expect(apiCalls).toEqual([]);
  });
});

describe("stand-in demo backend", () => {
  let standin: Standin;
  beforeAll(async () => {
    standin = await startStandin();
    demoBackend().attach(standin);
  });
  afterAll(async () => {
    await standin?.close();
  });

  const call = async (method: string, path: string, body?: unknown) => {
    const res = await fetch(standin.url + path, {
      method,
      headers: { Authorization: "Bearer " + standin.key, ...(body === undefined ? {} : { "Content-Type": "application/json" }) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return { status: res.status, body: await res.json() };
  };

  test.each([
    ["GET", "/api/overview", undefined, 200, (b: any) => expect(b.kpi.projects).toBe(4)],
    ["GET", "/api/servers/srv_sh2", undefined, 200, (b: any) => expect(b.server.name).toBe("sh-core-2")],
    ["POST", "/api/projects", { name: "新项目", description: "" }, 200, (b: any) => expect(b.id).toMatch(/^prj_\d+$/)],
    ["GET", "/api/projects/prj_nope", undefined, 404, (b: any) => expect(b).toEqual({ error: "项目不存在" })],
    ["POST", "/api/public/status", { token: "demo_gone" }, 404, (b: any) => expect(b).toEqual({ error: "看板不存在或已停止分享" })],
    ["DELETE", "/api/unknown", undefined, 200, (b: any) => expect(b).toEqual({ ok: true, demo: true })],
  ])("%s %s answers %s", async (method, path, body, status, check) => {
    const res = await call(method, path, body);
    expect(res.status).toBe(status);
    check(res.body);
  });

  test("an agent session's events arrive over its stream path as server-sent events", async () => {
    const created = await call("POST", "/api/agent/sessions", { projectId: "" });
    const id = created.body.id as string;
    const ctl = new AbortController();
    const res = await fetch(standin.url + "/api/agent/sessions/" + id + "/stream", { headers: { Authorization: "Bearer " + standin.key }, signal: ctl.signal });
    expect(res.headers.get("content-type")).toBe("text/event-stream");
    expect((await fetch(standin.url + "/api/agent/sessions/" + id + "/stream")).status).toBe(401);
    const reader = res.body!.getReader();
    const events: { type: string; data: any }[] = [];
    let buffer = "";
    expect((await call("POST", "/api/agent/sessions/" + id + "/prompt", { text: "你好" })).status).toBe(200);
    // A new session's first prompt runs the onboarding script, which ends asking the user.
    while (!events.some((e) => e.type === "item" && e.data.role === "ask")) {
      const { value, done } = await reader.read();
      if (done) break;
      buffer += new TextDecoder().decode(value);
      const frames = buffer.split("\n\n");
      buffer = frames.pop()!;
      for (const f of frames) if (f.startsWith("data: ")) events.push(JSON.parse(f.slice(6)));
    }
    ctl.abort();
    expect(events[0]).toMatchObject({ type: "item", data: { role: "user", text: "你好" } });
    expect(events[1]).toEqual({ type: "status", data: { busy: true } });
    expect(events.map((e) => e.type)).toContain("delta");
  }, 30_000);

  test("a server connection gets the same overview over HTTP and never loads the demo chunk", async () => {
    // Untouched sample data: the table above added a project.
    demoBackend().attach(standin);
    page = await newPage(browser, { baseURL: pages.url });
    const chunks: string[] = [];
    page.on("request", (req) => {
      if (/\/assets\/service-[\w-]+\.js$/.test(new URL(req.url()).pathname)) chunks.push(req.url());
    });
    const connection = { id: "e2e", name: "演练服务器", url: standin.url, token: standin.key, kind: "server" };
    await page.addInitScript((c: string) => {
      localStorage.setItem("cv.connections", c);
      localStorage.setItem("cv.active", "e2e");
    }, JSON.stringify([connection]));
    const before = standin.requests.length;
    await page.goto("/");
    await expect.poll(() => page!.locator(".cv-lane h3").allTextContents(), { timeout: 15_000 }).toEqual(["灵犀写作", "潮汐短链", "北斗 API 网关", "Mira 官网"]);
    expect(standin.requests.slice(before).some((r) => r.path === "/api/overview")).toBe(true);
    expect(chunks).toEqual([]);
  });

  test("service events can be fed to the stand-in's live stream", async () => {
    const backend = demoBackend();
    const seen: string[] = [];
    const stop = backend.onEvent((m) => seen.push(m.type), "/api/agent/sessions/sample-0/stream");
    await backend.handler("POST", "/api/agent/sessions/sample-0/abort", {}, {});
    stop();
    await backend.handler("POST", "/api/agent/sessions/sample-0/abort", {}, {});
    expect(seen).toEqual(["status"]);
  });
});
