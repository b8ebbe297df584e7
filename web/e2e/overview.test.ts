// The overview, the projects list and the project page, driven in headless Chromium:
// in demo mode, and against the stand-in Panel server answering with the demo data.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { animationsDone, launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { startStandin, type Fallback, type Standin } from "./standin/server";
import { demoBackend, type DemoBackend } from "./standin/demo-backend";

const KEY = "cv_e2e_overview_0123456789";

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let backend: DemoBackend;
let page: GuardedPage;
let liveAnswers404 = false;

// The demo data answers everything over HTTP; only a server without the live endpoint is played here.
const projects = () => backend.service.world.records.projects;

function serverFallback(): Fallback {
  return async (method, path, body, headers) => {
    if (liveAnswers404 && /^\/api\/projects\/[^/?]+\/live(\?|$)/.test(path)) return { status: 404, body: { error: "未找到" } };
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
  liveAnswers404 = false;
  await page?.context().close();
});

type Mode = "demo" | "server";

async function open(mode: Mode, path: string, opts: { dark?: boolean; narrow?: boolean } = {}) {
  page = await newPage(browser, { baseURL: pages.url });
  if (opts.narrow) await page.setViewportSize({ width: 390, height: 844 });
  else await page.setViewportSize({ width: 1440, height: 900 });
  const storage: Record<string, string> = { "cv.theme": opts.dark ? "dark" : "light" };
  if (mode === "demo") storage["cv.active"] = "demo";
  else {
    storage["cv.connections"] = JSON.stringify([{ id: "e2e", name: "演练服务器", url: panel.url, token: KEY, kind: "server" }]);
    storage["cv.active"] = "e2e";
  }
  await page.addInitScript((items: Record<string, string>) => {
    // Only the first load of the context is seeded, so a reload keeps what the page stored.
    if (sessionStorage.getItem("e2e.seeded")) return;
    sessionStorage.setItem("e2e.seeded", "1");
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  await page.goto(path);
  return page;
}

const lanes = () => page.locator(".cv-lane");
const laneNames = () => page.locator(".cv-lane h3").allTextContents();
const pathAndQuery = () => {
  const u = new URL(page.url());
  return u.pathname + u.search;
};
// Tab names without their count badge.
const selectedTab = async () =>
  (await page.locator('.cv-pj-tabs [role="tab"][aria-selected="true"]').allTextContents()).map((t) => t.replace(/\d+$/, ""));
const notice = (text: string) => page.locator(".cv-notice", { hasText: text });

describe.each<Mode>(["demo", "server"])("%s mode", (mode) => {
  beforeAll(() => panel.setFallback(mode === "server" ? serverFallback() : null));
  // Each test starts from the untouched sample data.
  beforeEach(() => {
    backend = demoBackend();
  });

  test("the overview shows the four lanes, the dial and the feeds", async () => {
    await open(mode, "/");
    await expect.poll(() => lanes().count(), { timeout: 15_000 }).toBe(4);
    await expect.poll(() => laneNames()).toEqual(["灵犀写作", "潮汐短链", "北斗 API 网关", "Mira 官网"]);
    await expect.poll(() => page.locator(".cv-ov-lanes h2").textContent()).toBe("全部项目 04");

    // Four projects in server order: down, ok, warn, ok own 15 ticks each.
    await expect.poll(() => page.locator(".cv-dial-tick").evaluateAll((els) => els.map((e) => e.getAttribute("data-level")))).toEqual([...Array(15).fill("down"), ...Array(15).fill("ok"), ...Array(15).fill("warn"), ...Array(15).fill("ok")]);
    await expect.poll(() => page.locator(".cv-dial-centre").textContent()).toBe("4项目总数");
    await expect.poll(() => page.getByRole("link", { name: "系统健康总览" }).first().getAttribute("href")).toBe("/health");

    // The first lane: pills for the firing alert and the failed task, its chain and pinned tiles.
    const first = lanes().first();
    await expect.poll(() => first.locator(".cv-lane-pills").textContent()).toBe("1 告警1 任务失败");
    await expect.poll(() => first.locator(".cv-lane-chain").textContent()).toBe("EdgeOne→EdgeOne→自建→Docker · lingxi-api+2");
    await expect.poll(() => first.locator(".cv-tile").count()).toBe(3);
    await expect.poll(() => lanes().nth(1).locator(".cv-lane-pills").textContent()).toBe("正常");

    await page.getByRole("button", { name: "异常优先" }).click();
    await expect.poll(() => laneNames()).toEqual(["灵犀写作", "北斗 API 网关", "潮汐短链", "Mira 官网"]);
    await page.getByRole("button", { name: "默认顺序" }).click();
    await expect.poll(async () => (await laneNames())[1]).toBe("潮汐短链");

    const feeds = page.locator(".cv-ov-feed");
    await expect.poll(() => feeds.nth(0).locator("li").count()).toBeLessThanOrEqual(6);
    await expect.poll(() => feeds.nth(1).locator("li").count()).toBe(2);
    await expect.poll(() => feeds.nth(1).locator("li").first().textContent()).toContain("任务失败：用户画像刷新灵犀写作 · 严重");
    await page.getByRole("link", { name: "进入 潮汐短链" }).click();
    await page.waitForURL(pages.url + "/projects/prj_chaoxi");
  });

  test("the projects list searches, filters and tells its two empty states apart", async () => {
    await open(mode, "/projects");
    await expect.poll(() => lanes().count(), { timeout: 15_000 }).toBe(4);
    const search = page.getByRole("searchbox", { name: "搜索项目或标签" });
    const status = page.getByRole("combobox", { name: "项目状态" });
    const total = page.locator(".cv-projects-total");

    await search.fill("saas");
    await expect.poll(() => laneNames()).toEqual(["灵犀写作"]);
    await search.fill("   ");
    await expect.poll(() => lanes().count()).toBe(4);
    await search.fill("");
    await status.selectOption("warn");
    await expect.poll(() => laneNames()).toEqual(["北斗 API 网关"]);
    await search.fill("官网");
    await expect.poll(() => lanes().count()).toBe(0);
    await expect.poll(() => page.locator(".cv-empty-title").textContent()).toBe("没有匹配的项目");
    await expect.poll(() => page.locator(".cv-empty-text").textContent()).toBe("试试其他关键词或项目状态。");
    await expect.poll(() => total.textContent()).toBe("4");

    await status.selectOption("");
    await search.fill("");
    await page.getByRole("button", { name: "异常优先" }).click();
    await expect.poll(() => page.getByRole("button", { name: "异常优先" }).getAttribute("aria-pressed")).toBe("true");
    await expect.poll(() => laneNames()).toEqual(["灵犀写作", "北斗 API 网关", "潮汐短链", "Mira 官网"]);
  });

  test("creating a project opens it; a blank name cannot be sent", async () => {
    await open(mode, "/projects");
    await page.locator(".cv-projects-head").getByRole("button", { name: "新建项目" }).click();
    const dialog = page.getByRole("dialog", { name: "新建项目" });
    const name = dialog.getByPlaceholder("例如 灵犀写作");
    await expect.poll(() => name.evaluate((el) => el === document.activeElement)).toBe(true);
    await name.fill("   ");
    await expect.poll(() => dialog.getByRole("button", { name: "创建" }).isDisabled()).toBe(true);
    await name.fill(" 灯塔监控 ");
    await dialog.getByLabel("一句话说明（可选）").fill("新的项目");
    await name.press("Enter");
    await page.waitForURL(/\/projects\/prj_\d+$/);
    await expect.poll(() => page.locator(".cv-pj-title h1").textContent(), { timeout: 15_000 }).toBe(" 灯塔监控 ");
    if (mode === "server") {
      expect(panel.requests.some((r) => r.method === "POST" && r.path === "/api/projects")).toBe(true);
    }
  });

  test("tabs and the board range live in the address and survive a reload", async () => {
    await open(mode, "/projects/prj_lingxi");
    await expect.poll(() => selectedTab(), { timeout: 15_000 }).toEqual(["面板"]);
    await page.getByRole("combobox", { name: "监控时间范围" }).selectOption("7d");
    await page.waitForURL(pages.url + "/projects/prj_lingxi?range=7d");
    await page.getByRole("tab", { name: /采集器/ }).click();
    expect(pathAndQuery()).toBe("/projects/prj_lingxi/collectors?range=7d");
    await page.reload();
    await expect.poll(() => selectedTab(), { timeout: 15_000 }).toEqual(["采集器"]);
    await expect.poll(() => page.locator(".cv-pj-content").getByText("lingxi-worker 容器").count(), { timeout: 15_000 }).toBeGreaterThan(0);

    await page.getByRole("tab", { name: /面板/ }).click();
    expect(pathAndQuery()).toBe("/projects/prj_lingxi?range=7d");
    await expect.poll(() => page.getByRole("combobox", { name: "监控时间范围" }).inputValue()).toBe("7d");
    await page.getByRole("combobox", { name: "监控时间范围" }).selectOption("24h");
    await page.waitForURL(pages.url + "/projects/prj_lingxi");
    // Replaced, not pushed: going back leaves the project.
    await expect.poll(() => page.evaluate(() => history.length)).toBe(2);

    await page.goto("/projects/prj_lingxi/nonsense");
    await expect.poll(() => page.locator(".cv-pj-tabs").count(), { timeout: 15_000 }).toBe(1);
    await expect.poll(() => selectedTab()).toEqual([]);
    await expect.poll(() => page.locator(".cv-pj-content").count()).toBe(0);
  });

  test("rename sends both fields and the header follows", async () => {
    await open(mode, "/projects/prj_chaoxi");
    await page.getByRole("button", { name: "更多" }).click({ timeout: 15_000 });
    await page.getByRole("menuitem", { name: "编辑名称" }).click();
    const dialog = page.getByRole("dialog", { name: "编辑项目" });
    await expect.poll(() => dialog.getByLabel("项目名").inputValue()).toBe("潮汐短链");
    await expect.poll(() => dialog.getByLabel("说明").inputValue()).toBe("短链与跳转统计服务");
    await dialog.getByLabel("项目名").fill("潮汐短链 Pro");
    await dialog.getByRole("button", { name: "保存" }).click();
    await expect.poll(() => dialog.count()).toBe(0);
    await expect.poll(() => page.locator(".cv-pj-title h1").textContent()).toBe("潮汐短链 Pro");
    if (mode === "server") {
      const patch = panel.requests.filter((r) => r.method === "PATCH" && r.path === "/api/projects/prj_chaoxi");
      expect(patch).toHaveLength(1);
      expect(projects().find((p) => p.id === "prj_chaoxi")?.description).toBe("短链与跳转统计服务");
    }
    await page.locator(".cv-pj-back").click();
    await expect.poll(() => laneNames(), { timeout: 15_000 }).toContain("潮汐短链 Pro");
  });

  test("delete asks first, naming the project, and returns to /", async () => {
    await open(mode, "/projects/prj_mira");
    await page.getByRole("button", { name: "更多" }).click({ timeout: 15_000 });
    await page.getByRole("menuitem", { name: "删除项目" }).click();
    const dialog = page.getByRole("dialog", { name: "删除项目" });
    await expect.poll(() => dialog.locator("p").textContent()).toBe("删除项目「Mira 官网」及其采集器、面板和指标？共享资源会保留。");
    await dialog.getByRole("button", { name: "取消" }).click();
    expect(new URL(page.url()).pathname).toBe("/projects/prj_mira");
    const deletes = () => panel.requests.filter((r) => r.method === "DELETE" && r.path === "/api/projects/prj_mira").length;
    const before = deletes();
    expect(before).toBe(0);

    await page.getByRole("button", { name: "更多" }).click();
    await page.getByRole("menuitem", { name: "删除项目" }).click();
    await dialog.getByRole("button", { name: "删除" }).click();
    await page.waitForURL(pages.url + "/");
    await expect.poll(() => laneNames(), { timeout: 15_000 }).toEqual(["灵犀写作", "潮汐短链", "北斗 API 网关"]);
    if (mode === "server") expect(deletes()).toBe(1);
  });

  test("the memory renders without its source comment and saves the whole text", async () => {
    await open(mode, "/projects/prj_lingxi/memory");
    const panelBox = page.locator(".cv-pj-memory");
    await expect.poll(() => panelBox.locator(".cv-md").count(), { timeout: 15_000 }).toBe(1);
    await expect.poll(() => panelBox.locator(".cv-md").textContent()).not.toContain("source:");
    await expect.poll(() => panelBox.locator(".cv-chip").first().textContent()).toContain("srv_hk1:");
    await expect.poll(() => page.locator(".cv-action-row").count()).toBe(2);

    await panelBox.getByRole("button", { name: "编辑" }).click();
    const text = panelBox.getByRole("textbox", { name: "项目记忆" });
    await expect.poll(() => text.inputValue()).toContain("<!-- source:");
    const before = await text.inputValue();
    await text.fill(before + "\n\n## 新规则\n\n- 周五不发版\n");
    await panelBox.getByRole("button", { name: "保存" }).click();
    await expect.poll(() => notice("项目记忆已保存").count()).toBe(1);
    await expect.poll(() => panelBox.getByRole("textbox").count()).toBe(0);
    await expect.poll(() => panelBox.locator(".cv-md h2").allTextContents()).toContain("新规则");
    if (mode === "server") expect(projects()[0].memory).toContain("<!-- source:");
  });

  test("the live indicator reads the project every few seconds", async () => {
    await open(mode, "/projects/prj_lingxi");
    const live = page.locator(".cv-livecol");
    await expect.poll(() => live.locator(".cv-livecol-label").textContent(), { timeout: 15_000 }).toBe("LIVE");
    await expect.poll(() => live.getAttribute("title")).toBe("每 5 秒刷新当前读数，历史曲线按采集器周期记录。近期已更新 6/6 个采集器");
    await expect.poll(() => live.locator(".cv-livecol-suffix").textContent()).toMatch(/^5s \d\d:\d\d$/);
  });

  test.runIf(mode === "server")("a server without the live endpoint shows 定时采集 and waits 30 s", async () => {
    liveAnswers404 = true;
    await open(mode, "/projects/prj_lingxi");
    await expect.poll(() => page.locator(".cv-livecol-label").textContent(), { timeout: 15_000 }).toBe("定时采集");
    const lives = () => panel.requests.filter((r) => r.path.startsWith("/api/projects/prj_lingxi/live")).length;
    const n = lives();
    await page.waitForTimeout(6_000);
    expect(lives()).toBe(n);
  });
});

describe("looks", () => {
  test.each([
    ["light", false, false],
    ["dark", true, false],
    ["light-narrow", false, true],
    ["dark-narrow", true, true],
  ])("overview and project page, %s", async (name, dark, narrow) => {
    await open("demo", "/", { dark, narrow });
    await expect.poll(() => lanes().count(), { timeout: 15_000 }).toBe(4);
    await animationsDone(page);
    await screenshot(page, `overview-${name}`);
    if (narrow) {
      await page.getByRole("button", { name: "项目概况" }).click();
      await expect.poll(() => page.getByRole("button", { name: "项目概况" }).getAttribute("aria-expanded")).toBe("true");
    }
    await page.goto("/projects/prj_lingxi");
    await expect.poll(() => page.locator(".cv-widget").count(), { timeout: 15_000 }).toBeGreaterThan(3);
    await animationsDone(page);
    await screenshot(page, `project-${name}`);
    await page.goto("/projects/prj_lingxi/memory");
    await expect.poll(() => page.locator(".cv-md").count(), { timeout: 15_000 }).toBe(1);
    await screenshot(page, `project-memory-${name}`);
  });
});
