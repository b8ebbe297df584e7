// Shared boards in headless Chromium: designed in the demo and opened at their public link in
// a fresh browser with no connection, relinked and stopped; then the same against the stand-in
// Panel server, whose public page is served from its own origin.
import { createHash } from "node:crypto";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser, Request } from "playwright-core";
import { launchBrowser, newPage, pageTree, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { startStandin, type Standin } from "./standin/server";
import { demoBackend, type DemoBackend } from "./standin/demo-backend";

const KEY = "cv_e2e_boards_0123456789";

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let backend: DemoBackend;
const opened: GuardedPage[] = [];

// The stand-in speaks share tokens of the server's form; the demo data behind it keeps its own.
const tokenOf = (demo: string) => "sb_" + createHash("sha256").update(demo).digest("hex").slice(0, 48);
const demoOf = new Map<string, string>();
function toServer(v: unknown): unknown {
  if (Array.isArray(v)) return v.map(toServer);
  if (!v || typeof v !== "object") return v;
  const b = { ...(v as Record<string, unknown>) };
  if (typeof b.path === "string" && b.path.startsWith("/status#demo_")) {
    const token = tokenOf(b.path.slice(8));
    demoOf.set(token, b.path.slice(8));
    b.path = "/status#" + token;
  }
  return b;
}
function toDemo(body: any): any {
  if (body?.board?.path) body.board.path = "/status#" + (demoOf.get(body.board.path.slice(8)) ?? "demo_unknown");
  if (body?.token !== undefined) body.token = demoOf.get(body.token) ?? "demo_unknown";
  return body;
}

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  panel = await startStandin({ key: KEY, name: "演练服务器", pageRoot: pageTree() });
  backend = demoBackend();
  panel.setFallback(async (method, path, body, headers) => {
    if (path !== "/api/shared-boards" && path !== "/api/public/status") return backend.handler(method, path, body, headers);
    const answer = await backend.handler(method, path, toDemo(body), headers);
    return answer && { status: answer.status, body: path === "/api/shared-boards" ? toServer(answer.body) : answer.body };
  });
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await panel?.close();
});
afterEach(async () => {
  // Every question is asked in the page's own dialog; the browser's never opens.
  for (const p of opened.splice(0)) {
    expect(await p.evaluate(() => (window as unknown as { nativeAsks: string[] }).nativeAsks)).toEqual([]);
    await p.context().close();
  }
});

type Seed = { mode?: "demo" | "server"; boards?: string | null; dark?: boolean; narrow?: boolean; baseURL?: string };

async function open(path: string, seed: Seed = {}) {
  const page = await newPage(browser, { baseURL: seed.baseURL ?? pages.url });
  opened.push(page);
  await page.setViewportSize(seed.narrow ? { width: 390, height: 844 } : { width: 1440, height: 900 });
  const storage: Record<string, string> = { "cv.theme": seed.dark ? "dark" : "light" };
  if (seed.mode === "demo") storage["cv.active"] = "demo";
  if (seed.mode === "server") {
    storage["cv.connections"] = JSON.stringify([{ id: "e2e", name: "演练服务器", url: panel.url, token: KEY, kind: "server" }]);
    storage["cv.active"] = "e2e";
  }
  if (seed.boards) storage["cv.demo.shares"] = seed.boards;
  await page.addInitScript((items: Record<string, string>) => {
    if (window !== window.top || sessionStorage.getItem("e2e.seeded")) return;
    sessionStorage.setItem("e2e.seeded", "1");
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  await page.addInitScript(() => {
    const asks: string[] = [];
    (window as unknown as { nativeAsks: string[] }).nativeAsks = asks;
    for (const name of ["confirm", "alert", "prompt"] as const) {
      (window as unknown as Record<string, unknown>)[name] = (message?: unknown) => {
        asks.push(name + ": " + String(message));
        return name === "confirm" ? false : name === "prompt" ? null : undefined;
      };
    }
  });
  const requests: Request[] = [];
  page.on("request", (r) => requests.push(r));
  await page.goto(path);
  return { page, requests };
}

const row = (page: GuardedPage, title: string) => page.locator("li.cv-board-row", { has: page.getByRole("heading", { name: title, exact: true }) });
const addressOf = async (page: GuardedPage, title: string) => (await row(page, title).locator(".cv-board-address").textContent()) ?? "";
const demoBoards = (page: GuardedPage) => page.evaluate(() => localStorage.getItem("cv.demo.shares"));

/** Answers the page's confirmation: checks its question, then presses the confirming button. */
async function agree(page: GuardedPage, title: string, question: string) {
  const ask = page.getByRole("dialog", { name: title });
  await ask.getByText(question).waitFor();
  await ask.getByRole("button", { name: title }).click();
  await ask.waitFor({ state: "detached" });
}

/** Opens a public link in a browser that has nothing saved but the demo's boards. */
async function visit(address: string, boards: string | null) {
  const u = new URL(address);
  const { page, requests } = await open(u.pathname + u.hash, { boards, baseURL: u.origin });
  return { page, requests, token: u.hash.slice(1) };
}

describe("in the demo", () => {
  test("a board designed here opens at its link; relinking kills the old link and stopping kills the new one", async () => {
    const { page: admin } = await open("/boards", { mode: "demo" });
    await admin.getByRole("heading", { name: "看板" }).waitFor();
    await admin.getByText("演示看板仅在本浏览器内可用").waitFor();
    await admin.getByRole("button", { name: "新建看板" }).click();

    await admin.getByLabel("架构和任务来源（可选）").selectOption("prj_lingxi");
    await admin.getByLabel("看板名称").fill("对外状态页");
    await admin.getByRole("checkbox", { name: "业务任务日志" }).check();
    await admin.getByText("持有链接的人可以查看最近 50 条任务的名称、编号、进度、消息和错误。开启日志会更换旧链接。").waitFor();
    await admin.getByRole("checkbox", { name: "前端在线", exact: true }).check();
    await admin.getByRole("checkbox", { name: "hk-api-1", exact: true }).check();
    await admin.getByRole("checkbox", { name: "前后端延迟" }).check();
    await admin.getByRole("checkbox", { name: "访问次数", exact: true }).check();
    await admin.getByRole("button", { name: "添加组件" }).click();
    await admin.getByLabel("选择指标").selectOption("api.latency_ms");
    await admin.getByLabel("标题", { exact: true }).fill("接口延迟");
    await admin.getByLabel("展示").selectOption("stat");
    await admin.getByLabel("单位").fill("ms");
    await admin.getByText("已选 3 个组件 · 1 项服务 · 1 台服务器").waitFor();
    await admin.getByRole("checkbox", { name: "启用免登录分享" }).check();
    await screenshot(admin, "boards-editor");
    await admin.getByRole("button", { name: "保存并分享" }).click();

    await admin.getByText("已保存看板").waitFor();
    const mine = row(admin, "对外状态页");
    await mine.getByText("分享中").waitFor();
    await expect.poll(() => mine.locator(".cv-board-count").textContent()).toBe("1 项服务　1 台服务器　3 个组件 　含业务日志");
    const first = await addressOf(admin, "对外状态页");
    expect(first).toMatch(new RegExp("^" + pages.url + "/status#demo_\\d+$"));
    await expect.poll(() => mine.getByRole("link", { name: "查看看板" }).getAttribute("href")).toBe(first);
    await expect.poll(() => mine.getByRole("link", { name: "查看看板" }).getAttribute("rel")).toContain("noreferrer");
    await screenshot(admin, "boards-list");

    const shown = await visit(first, await demoBoards(admin));
    await shown.page.getByRole("heading", { name: "对外状态页" }).waitFor();
    for (const text of ["前后端延迟", "接口延迟", "24h 访问次数", "前端在线", "hk-api-1"]) await shown.page.getByText(text, { exact: true }).first().waitFor();
    await shown.page.getByRole("heading", { name: "业务任务" }).waitFor();
    await shown.page.getByText("最近 14 条").waitFor();
    expect(shown.requests.map((r) => r.url()).filter((u) => u.includes(shown.token))).toEqual([]);

    await mine.getByRole("button", { name: "更换链接" }).click();
    await agree(admin, "更换链接", "更换链接「对外状态页」？原链接将失效。");
    await admin.getByText("已更新看板").waitFor();
    await expect.poll(() => addressOf(admin, "对外状态页")).not.toBe(first);
    const second = await addressOf(admin, "对外状态页");
    const boards = await demoBoards(admin);
    const stale = await visit(first, boards);
    await stale.page.getByText("看板不存在或已停止分享").waitFor();
    const fresh = await visit(second, boards);
    await fresh.page.getByRole("heading", { name: "对外状态页" }).waitFor();

    await mine.getByRole("button", { name: "停用" }).click();
    await agree(admin, "停止分享", "停止分享「对外状态页」？原链接将失效。");
    await mine.getByText("未分享").waitFor();
    await mine.getByRole("link", { name: "查看看板" }).waitFor({ state: "detached" });
    const stopped = await visit(second, await demoBoards(admin));
    await stopped.page.getByText("看板不存在或已停止分享").waitFor();

    // Delete asks first, naming the board; a refusal keeps it.
    await mine.getByRole("button", { name: "删除" }).click();
    const ask = admin.getByRole("dialog", { name: "删除看板" });
    await ask.getByRole("button", { name: "取消" }).click();
    await ask.waitFor({ state: "detached" });
    await mine.getByText("未分享").waitFor();
    await mine.getByRole("button", { name: "删除" }).click();
    await agree(admin, "删除看板", "删除看板「对外状态页」？原链接将失效。");
    await mine.waitFor({ state: "detached" });
  });

  test("a tile that takes the old board project keeps its card style through a save", async () => {
    // A stored board with only some of its fields: the rest read as empty.
    const stored = {
      id: "shb_style",
      title: "带样式的看板",
      projectId: "prj_lingxi",
      enabled: true,
      widgetIds: ["w1"],
      tiles: [{ title: "API 延迟", metric: "api.latency_ms", unit: "ms", type: "stat" }],
      design: { cards: { w1: { span: 3 }, "tile:api.latency_ms": { span: 2, kind: "bar" } } },
    };
    const { page } = await open("/boards", { mode: "demo", boards: JSON.stringify([stored]) });
    await row(page, "带样式的看板").getByRole("button", { name: "编辑" }).click();
    const bind = page.getByLabel("架构和任务来源（可选）");
    await bind.locator("option", { hasText: "潮汐短链" }).waitFor({ state: "attached" });
    await bind.selectOption("prj_chaoxi");
    await page.getByRole("button", { name: "保存并分享" }).click();
    await page.getByText("已保存看板").waitFor();
    await expect
      .poll(async () => JSON.parse((await demoBoards(page)) ?? "[]")[0])
      .toMatchObject({
        projectId: "prj_chaoxi",
        tiles: [{ projectId: "prj_lingxi", metric: "api.latency_ms" }],
        design: { cards: { w1: { span: 3 }, "tile:prj_lingxi:api.latency_ms": { span: 2, kind: "bar" } } },
      });
    const cards = JSON.parse((await demoBoards(page)) ?? "[]")[0].design.cards;
    expect(Object.keys(cards).sort()).toEqual(["tile:prj_lingxi:api.latency_ms", "w1"]);
  });

  test("the embed code names the link, and the screen in the dark theme on a phone", async () => {
    const { page } = await open("/boards", { mode: "demo", dark: true, narrow: true });
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: pages.url });
    const sample = row(page, "灵犀写作 · 运行状态");
    await sample.getByRole("button", { name: "复制嵌入代码" }).click();
    await page.getByText("已复制").waitFor();
    const code = await page.evaluate(() => navigator.clipboard.readText());
    expect(code).toContain(`src="${pages.url}/status#demo_sample"`);
    expect(code).toContain('title="项目监控"');
    await screenshot(page, "boards-list-dark-narrow");
  });
});

describe("against the Panel server", () => {
  test("links use the server's address; a relinked board's old link is refused by the server", async () => {
    const { page: admin } = await open("/boards", { mode: "server" });
    await admin.getByText("通过免登录链接查看运行状态，或嵌入管理后台").waitFor();
    const first = await addressOf(admin, "灵犀写作 · 运行状态");
    expect(first).toBe(panel.url + "/status#" + tokenOf("demo_sample"));

    await row(admin, "灵犀写作 · 运行状态").getByRole("button", { name: "更换链接" }).click();
    await agree(admin, "更换链接", "更换链接「灵犀写作 · 运行状态」？原链接将失效。");
    await admin.getByText("已更新看板").waitFor();
    await expect.poll(() => addressOf(admin, "灵犀写作 · 运行状态")).not.toBe(first);
    const second = await addressOf(admin, "灵犀写作 · 运行状态");

    const stale = await visit(first, null);
    await stale.page.getByText("看板不存在或已停止分享").waitFor();
    const fresh = await visit(second, null);
    await fresh.page.getByRole("heading", { name: "灵犀写作 · 运行状态" }).waitFor();
    const reads = fresh.requests.filter((r) => r.url().includes("/api/"));
    expect(reads.map((r) => [r.method(), r.url()])).toEqual([["POST", panel.url + "/api/public/status"]]);
    expect(JSON.parse(reads[0].postData() ?? "{}")).toEqual({ token: fresh.token });
    expect(panel.requests.filter((r) => r.path.includes(fresh.token) || r.path.includes(stale.token))).toEqual([]);
  });
});
