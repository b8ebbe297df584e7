// Servers, resources and collectors in headless Chromium: in demo mode, and against the
// stand-in Panel server answering with the demo data (plus the few changes played here).
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { startStandin, type Fallback, type Standin } from "./standin/server";
import { demoBackend, type DemoBackend } from "./standin/demo-backend";

const KEY = "cv_e2e_infra_0123456789";
const PASSWORD = "e2e-Pa55word-only-in-the-form";

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let backend: DemoBackend;
let page: GuardedPage;
let addBodies: unknown[] = [];
const nativeDialogs: string[] = [];

// The demo data answers reads; adding servers, running and deleting collectors are played here
// so that the page sees their effect over HTTP.
function serverFallback(): Fallback {
  return async (method, path, body, headers) => {
    const world = backend.service.world;
    if (method === "POST" && path === "/api/servers") {
      addBodies.push(body);
      const b = body as { name?: string; host?: string; port?: number; user?: string };
      world.records.servers.push({
        id: "srv_new",
        name: b.name || b.host || "",
        host: b.host ?? "",
        port: b.port ?? 22,
        user: b.user ?? "",
        authType: "password",
        hasPassword: true,
        hasKey: false,
        tags: [],
        facts: {},
        status: "unknown",
        lastSeen: "",
        lastError: "",
        projectIds: [],
      } as (typeof world.records.servers)[number]);
      return { status: 200, body: { ok: true, id: "srv_new" } };
    }
    const col = /^\/api\/collectors\/([^/?]+)(\/run)?$/.exec(path);
    if (col) {
      const list = world.records.collectors;
      const at = list.findIndex((c) => c.id === decodeURIComponent(col[1]));
      if (at < 0) return { status: 404, body: { error: "采集器不存在" } };
      if (method === "POST" && col[2]) return { status: 200, body: { status: list[at].status, message: list[at].message } };
      if (method === "DELETE" && !col[2]) {
        list.splice(at, 1);
        return { status: 200, body: { ok: true } };
      }
    }
    return backend.handler(method, path, body, headers);
  };
}

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  panel = await startStandin({ key: KEY, name: "演练服务器" });
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await panel?.close();
});
afterEach(async () => {
  await page?.context().close();
  expect(nativeDialogs.splice(0)).toEqual([]);
});

type Mode = "demo" | "server";

async function open(mode: Mode, path: string, opts: { dark?: boolean; narrow?: boolean } = {}) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize(opts.narrow ? { width: 390, height: 844 } : { width: 1440, height: 900 });
  const storage: Record<string, string> = { "cv.theme": opts.dark ? "dark" : "light" };
  if (mode === "demo") storage["cv.active"] = "demo";
  else {
    storage["cv.connections"] = JSON.stringify([{ id: "e2e", name: "演练服务器", url: panel.url, token: KEY, kind: "server" }]);
    storage["cv.active"] = "e2e";
  }
  await page.addInitScript((items: Record<string, string>) => {
    if (sessionStorage.getItem("e2e.seeded")) return;
    sessionStorage.setItem("e2e.seeded", "1");
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  // Questions are asked in the page's own dialog; a browser dialog would be a fault.
  page.on("dialog", (d) => {
    nativeDialogs.push(d.message());
    void d.dismiss();
  });
  await page.goto(path);
  return page;
}

const notice = (text: string) => page.locator(".cv-notice", { hasText: text });
const tile = (id: string) => page.locator(`[data-server="${id}"]`);
const collectorRow = (name: string) => page.locator(".cv-coll-row", { has: page.locator(".cv-coll-name", { hasText: name }) });

describe.each<Mode>(["demo", "server"])("%s mode", (mode) => {
  beforeAll(() => panel.setFallback(mode === "server" ? serverFallback() : null));
  beforeEach(() => {
    backend = demoBackend();
    addBodies = [];
  });

  test("a project's resources tab: table, shared pill, server and container", async () => {
    await open(mode, "/projects/prj_lingxi/resources");
    const table = page.locator(".cv-rt-table");
    await table.waitFor({ timeout: 15_000 });
    await expect.poll(() => table.locator("tbody tr").count()).toBe(6);
    const server = table.locator('tr[data-resource="res_l6"]');
    await expect.poll(() => server.locator(".cv-rt-shared").textContent()).toBe("共享 2 个项目");
    await expect.poll(() => server.locator(".cv-rt-kind").textContent()).toBe("服务器");
    await expect.poll(() => table.locator('tr[data-resource="res_l4"] .cv-rt-addr').textContent()).toBe("hk-api-1 / lingxi-api");
    await expect.poll(() => server.locator(".cv-rt-notes").textContent()).toBe("region=ap-hongkong");
    // The architecture map carries the containers' readings.
    await expect.poll(() => page.locator(".cv-rt .cv-map-card .cv-tiny-meter").count()).toBeGreaterThan(0);
    await screenshot(page, `infra-${mode}-resources`);
  });

  test("a project's collectors tab: rows, schedule, values; run and add a script source", async () => {
    await open(mode, "/projects/prj_lingxi/collectors");
    await page.locator(".cv-coll-row").first().waitFor({ timeout: 15_000 });
    await expect.poll(() => page.locator(".cv-coll-row").count()).toBe(6);
    const api = collectorRow("API 健康");
    await expect.poll(() => api.locator(".cv-coll-message").textContent()).toBe("HTTP 200 · 92ms");
    await expect.poll(() => api.locator(".cv-coll-values .cv-inf-chip").allTextContents()).toEqual(["up 1", "latency_ms 92"]);
    await expect.poll(() => api.getByRole("combobox", { name: "采集周期" }).inputValue()).toBe("300");
    await expect.poll(() => api.locator(".cv-coll-code").textContent()).toBe("https://api.lingxi.example.com/healthz");

    if (mode === "server") {
      await api.getByRole("button", { name: "采集", exact: true }).click();
      await notice("API 健康：正常 · HTTP 200 · 92ms").waitFor();
    }

    await page.getByRole("button", { name: "自定义数据源" }).click();
    const dialog = page.getByRole("dialog", { name: "自定义数据源" });
    await dialog.getByLabel("采集器名称").fill("仓库统计");
    await dialog.getByRole("button", { name: mode === "demo" ? "添加演示数据" : "保存并执行" }).click();
    if (mode === "server") {
      const ask = page.getByRole("dialog", { name: "保存并执行" });
      await ask.getByText("确认以 Corvane 服务进程的权限在本机运行此脚本，并按计划重复执行？").waitFor();
      await ask.getByRole("button", { name: "保存并执行" }).click();
    }
    await notice(mode === "demo" ? "已添加演示指标，未执行脚本" : "已采集 github.stars").waitFor();
    await expect.poll(() => dialog.count()).toBe(0);
    await collectorRow("仓库统计").waitFor({ timeout: 15_000 });
    await expect.poll(() => collectorRow("仓库统计").getByRole("button", { name: "编辑脚本" }).count()).toBe(1);
    await screenshot(page, `infra-${mode}-collectors`);
  });

  test("the servers list and the detail of hk-api-1", async () => {
    await open(mode, "/servers");
    await tile("srv_hk1").waitFor({ timeout: 15_000 });
    await expect.poll(() => page.locator(".cv-srv-tile").count()).toBe(3);
    const hk = tile("srv_hk1");
    await expect.poll(() => hk.locator(".cv-srv-login").textContent()).toBe("root@203.0.113.21:22");
    await expect.poll(() => hk.locator(".cv-srv-chips .cv-inf-chip").allTextContents()).toEqual(["Debian GNU/Linux 12", "4 核", "7.8 GB", "6 容器", "密码"]);
    await expect.poll(() => hk.locator(".cv-mon-usage-head").first().textContent()).toBe("内存 72%5.6 / 7.8 GB");
    await expect.poll(() => hk.locator(".cv-mon-cpu .cv-tc-plot svg").count(), { timeout: 15_000 }).toBe(1);
    await expect.poll(() => hk.locator(".cv-srv-collectors summary").textContent()).toBe("关联采集器 · 2");
    await expect.poll(() => tile("local").locator(".cv-srv-login").textContent()).toBe("Corvane 所在主机");
    await expect.poll(() => tile("local").getByRole("button", { name: "删除服务器" }).count()).toBe(0);

    // A container row opens its monitor.
    await hk.locator("summary").click();
    await hk.getByRole("button", { name: "lingxi-api 容器" }).click();
    const mon = page.getByRole("dialog", { name: "lingxi-api 容器" });
    await mon.locator(".cv-mon-log-row").first().waitFor({ timeout: 15_000 });
    await expect.poll(() => mon.getByText("当前内存 812 MB").count()).toBe(1);
    await expect.poll(() => mon.locator(".cv-tc-line").count(), { timeout: 15_000 }).toBe(1);
    await page.keyboard.press("Escape");

    await hk.locator(".cv-srv-tile-name").click();
    await page.waitForURL(pages.url + "/servers/srv_hk1");
    await page.locator(".cv-srv-detail-head h1").waitFor({ timeout: 15_000 });
    await expect.poll(() => page.locator(".cv-srv-detail-head h1").textContent()).toBe("hk-api-1");
    await expect.poll(() => page.locator(".cv-srv-detail-head > .cv-muted").textContent()).toBe("203.0.113.21 · Debian GNU/Linux 12 · 4 核 · 7.8 GB");
    await expect.poll(() => page.locator(".cv-livecol-label").textContent(), { timeout: 15_000 }).toBe("LIVE");
    await expect.poll(() => page.locator(".cv-srv-proj").count()).toBe(2);
    await page.getByLabel("筛选项目架构").selectOption("prj_beidou");
    await expect.poll(() => page.locator(".cv-srv-detail .cv-map-card").count()).toBe(0);
    await page.getByLabel("筛选项目架构").selectOption("");
    await expect.poll(() => page.locator(".cv-srv-detail .cv-map-card").count()).toBe(3);
    await page.locator(".cv-mon-log-row").first().waitFor({ timeout: 15_000 });
    await expect.poll(() => page.locator(".cv-mon-disk-row").count()).toBe(2);
  });
});

describe("server mode only", () => {
  beforeAll(() => panel.setFallback(serverFallback()));
  beforeEach(() => {
    backend = demoBackend();
    addBodies = [];
  });

  test("deleting a collector asks, and the row goes", async () => {
    await open("server", "/projects/prj_lingxi/collectors");
    const row = collectorRow("前端在线");
    await row.waitFor({ timeout: 15_000 });
    await row.getByRole("button", { name: "删除采集器" }).click();
    const ask = page.getByRole("dialog", { name: "删除采集器" });
    await ask.getByText("删除采集器「前端在线」？历史数据会保留。").waitFor();
    await ask.getByRole("button", { name: "删除", exact: true }).click();
    await expect.poll(() => row.count(), { timeout: 15_000 }).toBe(0);
    expect(panel.requests.filter((r) => r.method === "DELETE" && r.path.startsWith("/api/collectors/"))).toHaveLength(1);
  });

  test("adding a server with a password leaves no trace of it in the page", async () => {
    await open("server", "/servers");
    // The query cache holds only what the page read: every answer it read is kept here.
    const read: Promise<string>[] = [];
    page.on("response", (res) => {
      const p = new URL(res.url()).pathname;
      // Event streams never end; they carry events, not cached answers.
      if (res.request().method() === "GET" && p.startsWith("/api/") && !p.endsWith("/stream")) read.push(res.text().catch(() => ""));
    });
    await tile("srv_hk1").waitFor({ timeout: 15_000 });
    await page.getByRole("button", { name: "添加服务器" }).click();
    const dialog = page.getByRole("dialog", { name: "添加服务器" });
    await dialog.getByLabel("IP / 域名").fill("192.0.2.44");
    await dialog.getByLabel("名称").fill("edge-1");
    await dialog.getByLabel("密码（或私钥口令）").fill(PASSWORD);
    await dialog.getByRole("button", { name: "测试连接并保存" }).click();
    await notice("服务器已接入，正在探查").waitFor();
    await expect.poll(() => dialog.count()).toBe(0);
    await tile("srv_new").waitFor({ timeout: 15_000 });

    expect(addBodies).toEqual([{ name: "edge-1", host: "192.0.2.44", port: 22, user: "root", password: PASSWORD, privateKey: "" }]);
    const stored = await page.evaluate(() => JSON.stringify([{ ...localStorage }, { ...sessionStorage }]));
    expect(stored).not.toContain(PASSWORD);
    expect(await page.content()).not.toContain(PASSWORD);

    // None of the answers the page read (and so could cache) carries the password.
    const answers = (await Promise.all(read)).join("\n");
    expect(answers).toContain("192.0.2.44");
    expect(answers).not.toContain(PASSWORD);

    // Opened again, the form is empty.
    await page.getByRole("button", { name: "添加服务器" }).click();
    await expect.poll(() => dialog.getByLabel("密码（或私钥口令）").inputValue()).toBe("");
  });

  test("a server without live readings shows 定时采集", async () => {
    panel.setFallback(async (method, path, body, headers) =>
      path.endsWith("/live") ? { status: 404, body: { error: "未找到" } } : serverFallback()(method, path, body, headers),
    );
    try {
      await open("server", "/servers/srv_sh2");
      await expect.poll(() => page.locator(".cv-livecol-label").textContent(), { timeout: 15_000 }).toBe("定时采集");
      const lives = () => panel.requests.filter((r) => r.path === "/api/servers/srv_sh2/live").length;
      const first = lives();
      await page.waitForTimeout(6_000);
      expect(lives()).toBe(first);
    } finally {
      panel.setFallback(serverFallback());
    }
  });
});

describe("screenshots", () => {
  beforeAll(() => panel.setFallback(null));
  test.each([
    ["light", false, false],
    ["dark", true, false],
    ["light-narrow", false, true],
    ["dark-narrow", true, true],
  ])("servers list and detail, %s", async (name, dark, narrow) => {
    await open("demo", "/servers", { dark, narrow });
    await tile("srv_hk1").locator(".cv-mon-cpu .cv-tc-plot svg").waitFor({ timeout: 15_000 });
    await screenshot(page, `infra-servers-${name}`);
    const hk = tile("srv_hk1");
    await hk.locator("summary").click();
    await screenshot(page, `infra-servers-open-${name}`);
    await hk.getByRole("button", { name: "lingxi-api 容器" }).click();
    await page.getByRole("dialog", { name: "lingxi-api 容器" }).locator(".cv-mon-log-row").first().waitFor({ timeout: 15_000 });
    await screenshot(page, `infra-container-monitor-${name}`);
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "添加服务器" }).click();
    await page.getByRole("dialog", { name: "添加服务器" }).waitFor();
    await screenshot(page, `infra-add-server-${name}`);
    await page.keyboard.press("Escape");
    await page.goto("/servers/srv_hk1");
    await page.locator(".cv-mon-log-row").first().waitFor({ timeout: 15_000 });
    await expect.poll(() => page.locator(".cv-livecol-label").textContent(), { timeout: 15_000 }).toBe("LIVE");
    await screenshot(page, `infra-server-detail-${name}`);
  });
});
