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
    expect(new URL(page.url()).pathname).toBe("/");
    expect(await page.evaluate(() => localStorage.getItem("cv.active"))).toBe("demo");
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
    standin.setFallback(demoBackend().handler);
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
