// The public status board in headless Chromium: demo links opened with no connection at all,
// design code in its sandboxed frame, and the same page served by the stand-in Panel server,
// reading its data with a relative POST.
import { createHash } from "node:crypto";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser, Request } from "playwright-core";
import { launchBrowser, newPage, pageTree, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { startStandin, type Standin } from "./standin/server";
import { demoBackend, type DemoBackend } from "./standin/demo-backend";
import { SAMPLE_CODE } from "../src/boards/model";

let browser: Browser;
let pages: PageServer;
let page: GuardedPage;
let requests: Request[] = [];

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
  requests = [];
});

const SAMPLE = {
  id: "shb_e2e",
  title: "设计看板",
  projectId: "prj_lingxi",
  origin: "",
  path: "/status#demo_code",
  enabled: true,
  architecture: false,
  tasks: false,
  widgetIds: ["w5"],
  serverIds: ["srv_hk1"],
  collectorIds: ["col_l2"],
  tiles: [],
};

/** A fresh context with nothing saved but, optionally, the demo's shared boards. */
async function open(url: string, opts: { boards?: object[]; dark?: boolean; narrow?: boolean; clock?: boolean; baseURL?: string } = {}) {
  page = await newPage(browser, { baseURL: opts.baseURL ?? pages.url });
  await page.setViewportSize(opts.narrow ? { width: 390, height: 844 } : { width: 1440, height: 900 });
  const storage: Record<string, string> = { "cv.theme": opts.dark ? "dark" : "light" };
  if (opts.boards) storage["cv.demo.shares"] = JSON.stringify(opts.boards);
  await page.addInitScript((items: Record<string, string>) => {
    // Init scripts also run in the sandboxed display-code frames, which have no storage.
    if (window !== window.top) return;
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  if (opts.clock) await page.clock.install();
  page.on("request", (r) => requests.push(r));
  await page.goto(url);
  return page;
}

const designFrame = () => page.frameLocator('iframe[title="自定义看板"]');
const noTokenInAddresses = (token: string) => expect(requests.map((r) => r.url()).filter((u) => u.includes(token))).toEqual([]);

describe("a demo link", () => {
  test("opens with no connection and no application frame, in both themes, wide and narrow", async () => {
    for (const [dark, narrow] of [[false, false], [true, false], [false, true], [true, true]]) {
      await open("/status#demo_sample", { dark, narrow });
      await page.getByRole("heading", { name: "灵犀写作 · 运行状态" }).waitFor();
      await expect(page.getByText(/^演示数据 · .+ 更新 · 每 30 秒刷新$/).count()).resolves.toBe(1);
      await page.locator(".cv-map-readonly .cv-map-sheet, .cv-map-readonly svg").first().waitFor();
      await page.getByText("正常采样率").first().waitFor();
      await expect.poll(() => page.locator(".cv-rail, .cv-topbar, .cv-tabbar").count()).toBe(0);
      await expect.poll(() => page.getByRole("link", { name: "Corvane" }).getAttribute("href")).toBe("/");
      await screenshot(page, `public-board-${dark ? "dark" : "light"}-${narrow ? "narrow" : "wide"}`);
      // The section buttons stay reachable on a phone, on a row of their own below the sticky bar.
      await page.getByRole("navigation", { name: "看板区块" }).getByRole("button", { name: "服务器状态" }).click();
      await page.waitForFunction(() => {
        const top = document.getElementById("board-servers")!.getBoundingClientRect().top;
        const bar = document.querySelector(".cv-pb-top")!.getBoundingClientRect().bottom;
        return top >= bar && top < bar + 200;
      });
      noTokenInAddresses("demo_sample");
      expect(requests.filter((r) => r.url().includes("/api/"))).toEqual([]);
      await page.context().close();
    }
  });

  test.each([
    ["/status#sb_" + "AB".repeat(24), "分享链接无效"],
    ["/status#sb_" + "a".repeat(47), "分享链接无效"],
    ["/status/", "分享链接无效"],
    ["/status#demo_nope", "看板不存在或已停止分享"],
  ])("%s shows %s", async (url, message) => {
    await open(url, { boards: [SAMPLE] });
    await page.getByText(message).waitFor();
    await page.getByRole("button", { name: "重新加载" }).waitFor();
    expect(requests.filter((r) => r.url().includes("/api/"))).toEqual([]);
  });
});

describe("design code", () => {
  const PAGE_CODE = `
const born = Math.random().toString(36).slice(2);
function Widget({ ctx }: { ctx: any }) {
  const d = ctx.widget;
  return <div><b id="born">{born}</b> <span id="at">{d.at}</span> <i id="counts">{d.cards.length}/{d.services.length}/{String(d.tasks === d.logs)}</i></div>;
}`;

  test("draws the whole page and gets new data every 30 s without reloading its frame", async () => {
    await open("/status#demo_code", { boards: [{ ...SAMPLE, design: { code: PAGE_CODE } }], clock: true });
    const at = designFrame().locator("#at");
    await at.waitFor();
    const first = await at.textContent();
    const born = await designFrame().locator("#born").textContent();
    await expect.poll(() => designFrame().locator("#counts").textContent()).toBe("1/1/true");
    // The section buttons give way to the design.
    await expect.poll(() => page.getByRole("navigation", { name: "看板区块" }).getByRole("button").count()).toBe(0);
    const frame = page.frames().find((f) => f !== page.mainFrame())!;
    await frame.evaluate(() => ((window as any).__kept = "yes"));

    await page.clock.fastForward(31_000);
    await expect.poll(() => at.textContent(), { timeout: 10_000 }).not.toBe(first);
    await expect.poll(() => designFrame().locator("#born").textContent()).toBe(born);
    await expect.poll(() => frame.evaluate(() => (window as any).__kept)).toBe("yes");
    noTokenInAddresses("demo_code");
  });

  test("the editor's sample code draws the page", async () => {
    await open("/status#demo_code", { boards: [{ ...SAMPLE, design: { code: SAMPLE_CODE } }] });
    await designFrame().getByText("1 项服务 · 0 条任务").waitFor();
    await designFrame().getByRole("heading", { name: "访问趋势（每 5 分钟）" }).waitFor();
    await designFrame().locator("svg").first().waitFor();
    await expect.poll(() => page.getByText("自定义看板运行失败，已切换到默认布局。").count()).toBe(0);
    await screenshot(page, "public-board-sample-code");
  });

  test.each([
    ["a loop that never ends", "function Widget() { for (;;) {} }"],
    ["a loop in an effect", "function Widget() { React.useEffect(() => { while (true) {} }, []); return <b>x</b>; }"],
  ])("runaway page code (%s) is stopped by its guard and the built-in layout comes back", async (_name, code) => {
    await open("/status#demo_code", { boards: [{ ...SAMPLE, design: { code } }] });
    await page.getByText("自定义看板运行失败，已切换到默认布局。").waitFor();
    await page.getByRole("heading", { name: "服务可用性" }).waitFor();
    // The page itself kept answering throughout.
    expect(await page.evaluate(() => 1)).toBe(1);
  });

  test("page code that throws falls back to the built-in layout; a failing card falls back alone", async () => {
    const design = {
      code: "function Widget() { throw new Error('坏了'); }",
      cards: { w5: { code: "function Widget() { return <b id='own'>自绘</b> }", height: 90 }, "tile:api.latency_ms": { code: "function Widget() { null.x }" } },
    };
    const tiles = [{ title: "API 延迟", metric: "api.latency_ms", unit: "ms", type: "stat" }];
    await open("/status#demo_code", { boards: [{ ...SAMPLE, tiles, design }] });
    await page.getByText("自定义看板运行失败，已切换到默认布局。").waitFor();
    await page.getByRole("heading", { name: "服务可用性" }).waitFor();
    await page.frameLocator('[data-card="w5"] iframe').locator("#own").waitFor();
    const tile = page.locator('[data-card="tile:api.latency_ms"]');
    await expect.poll(() => tile.locator(".cv-pb-value").count(), { timeout: 10_000 }).toBe(1);
    await expect.poll(() => tile.locator("iframe").count()).toBe(0);
    await screenshot(page, "public-board-fallback");
  });
});

describe("served by the Panel server", () => {
  let panel: Standin;
  let backend: DemoBackend;
  const tokenOf = (demo: string) => "sb_" + createHash("sha256").update(demo).digest("hex").slice(0, 48);

  beforeAll(async () => {
    panel = await startStandin({ pageRoot: pageTree() });
    backend = demoBackend();
    panel.setFallback(async (method, path, body, headers) => {
      if (path !== "/api/public/status") return backend.handler(method, path, body, headers);
      // The server's tokens stand in for the demo's own.
      const boards = (await backend.service.request("GET", "/api/shared-boards")) as { path: string }[];
      const token = (body as { token?: string } | null)?.token;
      const hit = boards.find((b) => b.path && tokenOf(b.path.replace("/status#", "")) === token);
      if (!hit) return { status: 404, body: { error: "看板不存在或已停止分享" } };
      return backend.handler(method, path, { token: hit.path.replace("/status#", "") }, headers);
    });
  });
  afterAll(async () => {
    await panel?.close();
  });

  test("the page reads its board with a relative POST that carries the token in the body only", async () => {
    const token = tokenOf("demo_sample");
    await open(panel.url + "/status#" + token, { baseURL: panel.url });
    await page.getByRole("heading", { name: "灵犀写作 · 运行状态" }).waitFor();
    await expect.poll(() => page.getByText(/更新 · 每 30 秒刷新$/).textContent()).not.toContain("演示数据");

    const reads = requests.filter((r) => r.url().includes("/api/"));
    expect(reads.map((r) => [r.method(), r.url()])).toEqual([["POST", panel.url + "/api/public/status"]]);
    expect(JSON.parse(reads[0].postData() ?? "{}")).toEqual({ token });
    expect(Object.keys(await reads[0].allHeaders())).not.toContain("authorization");
    expect(Object.keys(await reads[0].allHeaders())).not.toContain("referer");
    noTokenInAddresses(token);
    expect(panel.requests.filter((r) => r.path.includes(token))).toEqual([]);
    expect(panel.requests.filter((r) => r.path === "/api/public/status").map((r) => r.authorization)).toEqual([undefined]);

    // A board that is no longer shared answers 404.
    await backend.service.request("POST", "/api/shared-boards", { op: "disable", id: "shb_sample" });
    await page.getByRole("button", { name: "刷新看板" }).click();
    await page.getByText("看板不存在或已停止分享").waitFor();
  });
});
