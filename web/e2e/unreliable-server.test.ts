// A Panel server that fails after answering well, a stream that never ends a line or ends lines with
// lone CRs, and Markdown pointing elsewhere: headless Chromium against the stand-in, answering from the
// demo data when it behaves.
import http from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { demoBackend, type DemoBackend } from "./standin/demo-backend";
import { startStandin, type Standin } from "./standin/server";

const KEY = "cv_e2e_unreliable_0123";
const KEY_HINT = "（连接密钥可能已失效，可在连接页重新连接）";
const STALE = /^数据可能已过期 · 最后更新 \d\d:\d\d · /;

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let backend: DemoBackend;
let page: GuardedPage | undefined;

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  panel = await startStandin({ name: "不稳定的服务端", key: KEY });
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await panel?.close();
});
afterEach(async () => {
  await page?.context().close();
  page = undefined;
  panel.clearFaults();
});

async function openServer(path: string, viewport = { width: 1280, height: 800 }) {
  backend = demoBackend();
  backend.attach(panel);
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize(viewport);
  await page.addInitScript(
    ({ url, key }) => {
      if (localStorage.getItem("cv.connections")) return;
      localStorage.setItem("cv.connections", JSON.stringify([{ id: "unrl0001", name: "不稳定的服务端", url, token: key, kind: "server" }]));
      localStorage.setItem("cv.active", "unrl0001");
    },
    { url: panel.url, key: KEY },
  );
  await page.goto(path);
  return page;
}

const staleLine = () => page!.locator(".cv-stale-line");
const refresh = () => page!.getByRole("button", { name: "刷新数据" }).click();

describe("stale data says so", () => {
  // Each view, a text its data shows, and the read whose refetch fails.
  test.each([
    ["overview", "/", "北斗 API 网关", /^\/api\/overview$/],
    ["projects", "/projects", "北斗 API 网关", /^\/api\/overview$/],
    ["project detail", "/projects/prj_beidou", "北斗 API 网关", /^\/api\/projects\/prj_beidou\?/],
    ["servers", "/servers", "sh-core-2", /^\/api\/servers$/],
    ["server detail", "/servers/srv_hk1", "关联项目", /^\/api\/servers\/srv_hk1(\?|$)/],
    ["alerts", "/alerts", "任务失败：用户画像刷新", /^\/api\/alerts\?/],
    ["tasks", "/projects/prj_lingxi/tasks", "用户画像刷新", /^\/api\/tasks\?/],
    ["project and its tasks at once", "/projects/prj_lingxi/tasks", "用户画像刷新", /^\/api\/(projects\/prj_lingxi|tasks)\?/],
    ["settings", "/settings", "模型", /^\/api\/settings$/],
  ])("%s: a 500 on refetch keeps the data under the notice; the next good answer clears it", async (_name, path, shown, read) => {
    await openServer(path);
    await page!.getByText(shown).first().waitFor();
    panel.fault("GET", read, { kind: "status", status: 500, after: 0 });
    await refresh();
    await staleLine().filter({ hasText: STALE }).filter({ hasText: /HTTP 500|服务端/ }).waitFor();
    await page!.getByText(shown).first().waitFor();
    expect(await staleLine().count()).toBe(1);
    panel.clearFaults();
    await staleLine().getByRole("button", { name: "重试" }).click();
    await staleLine().waitFor({ state: "detached" });
    await page!.getByText(shown).first().waitFor();
  });

  test("a 401 after a good answer adds the key hint; with nothing shown, 切换连接 leads to the connect screen", async () => {
    await openServer("/projects");
    await page!.getByText("北斗 API 网关").first().waitFor();
    panel.fault("GET", "/api/overview", { kind: "status", status: 401, after: 0 });
    await refresh();
    await staleLine().filter({ hasText: KEY_HINT }).waitFor();
    await screenshot(page!, "unreliable-stale-401");

    await page!.reload();
    const failed = page!.locator(".cv-query-failed");
    await failed.filter({ hasText: KEY_HINT }).waitFor();
    expect(await page!.getByText("还没有项目").count()).toBe(0);
    await failed.getByRole("link", { name: "切换连接" }).click();
    await page!.waitForURL(pages.url + "/connect");
  });
});

describe("Markdown images from elsewhere", () => {
  const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=", "base64");
  let outside: http.Server;
  let outsideUrl: string;
  const asked: string[] = [];

  beforeAll(async () => {
    // Another loopback port stands for a host outside the connection.
    outside = http.createServer((req, res) => {
      asked.push(req.url ?? "");
      res.writeHead(200, { "Content-Type": "image/png" });
      res.end(PNG);
    });
    await new Promise<void>((resolve) => outside.listen(0, "127.0.0.1", resolve));
    outsideUrl = `http://127.0.0.1:${(outside.address() as AddressInfo).port}`;
  });
  afterAll(() => new Promise<void>((resolve) => outside.close(() => resolve())));

  test("project memory: outside images wait behind 加载图片, which loads exactly that one; the server's own loads", async () => {
    asked.length = 0;
    const memory = [
      "# 运维记忆",
      `![网关拓扑](${outsideUrl}/pixel.png?who=me)`,
      "",
      `![另一张](${outsideUrl}/other.png)`,
      "",
      `![本服务端图](${panel.url}/api/files/own.png)`,
    ].join("\n");
    await openServer("/");
    await backend.service.request("PATCH", "/api/projects/prj_beidou", { memory });
    await page!.goto("/projects/prj_beidou/memory");
    const waiting = page!.locator(".cv-md-img-wait");
    await waiting.filter({ hasText: "网关拓扑" }).waitFor();
    await waiting.filter({ hasText: "另一张" }).waitFor();
    await expect.poll(() => panel.requests.some((r) => r.path === "/api/files/own.png")).toBe(true);
    await screenshot(page!, "unreliable-md-images");
    expect(asked).toEqual([]);

    await waiting.filter({ hasText: "网关拓扑" }).getByRole("button", { name: "加载图片" }).click();
    await expect.poll(() => page!.getByRole("img", { name: "网关拓扑" }).evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(1);
    expect(asked).toEqual(["/pixel.png?who=me"]);
    expect(await waiting.count()).toBe(1);
  });
});

describe("the live stream", () => {
  const streamOpens = () => panel.requests.filter((r) => r.path === "/api/stream").length;

  test("a line that never ends keeps the heap under 150 MB for 60 s, reconnecting, and the page keeps working", async () => {
    panel.fault("GET", "/api/stream", { kind: "endless-line" });
    await openServer("/");
    await page!.getByText("北斗 API 网关").first().waitFor();
    const cdp = await page!.context().newCDPSession(page!);
    const heapMb = async () => ((await cdp.send("Runtime.getHeapUsage")) as { usedSize: number }).usedSize / 2 ** 20;
    let peak = 0;
    const until = Date.now() + 60_000;
    // Sampling for the whole minute: the bound must hold throughout, not only at the end.
    while (Date.now() < until) {
      peak = Math.max(peak, await heapMb());
      expect(peak).toBeLessThan(150);
      await page!.waitForTimeout(1000);
    }
    // Each cut block ends a connection that then opens again.
    expect(streamOpens()).toBeGreaterThan(3);
    await page!.getByRole("link", { name: "项目" }).first().click();
    await page!.locator(".cv-projects").getByText("灵犀写作").waitFor();
  }, 120_000);

  test("events whose lines end in a lone CR are delivered: a first firing alert shows its notice", async () => {
    panel.fault("GET", "/api/stream", { kind: "cr-lines" });
    await openServer("/");
    await page!.getByText("北斗 API 网关").first().waitFor();
    await panel.waitForStreams();
    await page!.locator(".cv-conn", { hasText: "不稳定的服务端" }).waitFor();
    panel.push({ type: "alert", data: { status: "firing", count: 1, title: "网关 5xx 突增", projectId: "prj_beidou" } });
    await page!.getByText("告警：网关 5xx 突增").waitFor();
  });
});
