// The overview's usage chart in headless Chromium: the demo connection's breakdown, choosing a
// project and a bucket, the range switch, and the stand-in server for what goes over the wire.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { startStandin, type Standin } from "./standin/server";
import { demoBackend } from "./standin/demo-backend";

const KEY = "cv_e2e_usage_0123456789";

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let page: GuardedPage;

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  panel = await startStandin({ key: KEY, name: "用量服务器" });
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await panel?.close();
});
afterEach(async () => {
  await page?.context().close();
});

async function open(opts: { dark?: boolean; narrow?: boolean; server?: boolean } = {}) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize(opts.narrow ? { width: 390, height: 844 } : { width: 1440, height: 900 });
  const storage: Record<string, string> = { "cv.theme": opts.dark ? "dark" : "light" };
  if (opts.server) {
    storage["cv.connections"] = JSON.stringify([{ id: "e2e", name: "用量服务器", url: panel.url, token: KEY, kind: "server" }]);
    storage["cv.active"] = "e2e";
  } else storage["cv.active"] = "demo";
  await page.addInitScript((items: Record<string, string>) => {
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  await page.goto("/");
  await expect.poll(() => columns().count(), { timeout: 15_000 }).toBeGreaterThan(0);
  return page;
}

const chart = () => page.locator(".cv-usage");
const columns = () => chart().locator(".cv-usage-col");
const rankNames = () => chart().locator(".cv-usage-rank-row .cv-usage-rank-main .cv-usage-rank-name").allTextContents();
const legend = () => chart().getByRole("group", { name: "选择项目联动查看趋势和排行，再次选择恢复全部" });
const segmentOpacities = (i: number) =>
  columns()
    .nth(i)
    .locator(".cv-usage-seg")
    .evaluateAll((els) => els.map((e) => [e.getAttribute("data-project"), (e as HTMLElement).style.opacity || "1"]));

describe("usage chart (demo)", () => {
  test("bars stacked by project, a project chosen on a segment and a bucket selected filter the rest", async () => {
    await open();
    // 24 hours in hourly buckets, the last one still open.
    await expect.poll(() => columns().count()).toBe(25);
    await expect.poll(() => columns().last().getAttribute("aria-label")).toMatch(/ · 统计中，[\d,]+ 次$/);
    await expect.poll(() => chart().locator(".cv-usage-head").textContent()).toContain("3 个项目 · 每小时");
    await expect.poll(() => legend().getByRole("button").allTextContents()).toEqual(["灵犀写作", "潮汐短链", "Mira 官网"]);
    // Ranked by total: the demo's short links lead.
    await expect.poll(() => rankNames()).toEqual(["潮汐短链", "灵犀写作", "Mira 官网"]);
    const shareSum = async () => (await chart().locator(".cv-usage-rank-share").allTextContents()).map((s) => parseFloat(s)).reduce((a, b) => a + b, 0);
    await expect.poll(shareSum).toBeCloseTo(100, 0);
    await expect.poll(() => chart().locator(".cv-usage-lines g").count()).toBe(3);

    // Hovering a bucket shows its tooltip with the projects in it.
    await columns().nth(5).hover();
    const tip = chart().getByRole("tooltip");
    await expect.poll(() => tip.count()).toBe(1);
    await expect.poll(() => tip.locator(".cv-usage-tip-row").count()).toBe(3);

    // A press on a segment of 灵犀写作 in bucket 10 chooses the project and selects the bucket.
    await columns().nth(10).locator('[data-project="prj_lingxi"]').click();
    await expect.poll(() => columns().nth(10).getAttribute("aria-pressed")).toBe("true");
    await expect.poll(() => legend().getByRole("button", { name: "灵犀写作" }).getAttribute("aria-pressed")).toBe("true");
    await expect.poll(() => legend().getByRole("button", { name: "灵犀写作" }).getAttribute("title")).toBe("显示全部项目");
    const clear = chart().getByRole("button", { name: /取消时段筛选/ });
    await expect.poll(() => clear.textContent()).toMatch(/^\d\d\/\d\d \d\d:00 – \d\d:00/);
    // Only the chosen line is drawn; the other projects' segments fade.
    await expect.poll(() => chart().locator(".cv-usage-lines g").evaluateAll((gs) => gs.map((g) => g.getAttribute("data-project")))).toEqual(["prj_lingxi"]);
    const faded = await segmentOpacities(3);
    expect(faded.filter(([id]) => id !== "prj_lingxi").every(([, o]) => o === "0.18")).toBe(true);
    expect(faded.find(([id]) => id === "prj_lingxi")?.[1]).toBe("1");
    // The ranking follows the bucket: values of bucket 10, the chosen row pressed.
    const chosenRow = chart().locator(".cv-usage-rank-main[aria-pressed='true']");
    await expect.poll(() => chosenRow.locator(".cv-usage-rank-name").textContent()).toBe("灵犀写作");
    await expect
      .poll(async () => (await columns().nth(10).getAttribute("aria-label"))?.endsWith("，" + (await chart().locator(".cv-usage-total").textContent())))
      .toBe(true);
    await page.mouse.move(5, 5);
    await screenshot(page, "usage-chosen-light-wide");

    // Escape lets go of the project; the bucket stays until its chip is closed.
    await chosenRow.focus();
    await page.keyboard.press("Escape");
    await expect.poll(() => legend().locator("[aria-pressed='true']").count()).toBe(0);
    await expect.poll(() => chart().locator(".cv-usage-lines g").count()).toBe(3);
    await expect.poll(() => columns().nth(10).getAttribute("aria-pressed")).toBe("true");
    await clear.click();
    await expect.poll(() => chart().locator(".cv-usage-col[aria-pressed='true']").count()).toBe(0);
    await expect.poll(() => chart().locator(".cv-usage-head").textContent()).toContain("3 个项目 · 每小时");

    // A legend press alone filters the lines; pressing again restores all of them.
    await legend().getByRole("button", { name: "Mira 官网" }).click();
    await expect.poll(() => chart().locator(".cv-usage-lines g").count()).toBe(1);
    await legend().getByRole("button", { name: "Mira 官网" }).click();
    await expect.poll(() => chart().locator(".cv-usage-lines g").count()).toBe(3);
  });

  test("the 7-day range shows whole days; going back shows the overview's own data", async () => {
    await open();
    const ranges = chart().getByRole("group", { name: "用量时间范围" });
    await expect.poll(() => ranges.getByRole("button").allTextContents()).toEqual(["1h", "6h", "24h", "7 天", "30 天"]);
    await ranges.getByRole("button", { name: "7 天" }).click();
    await expect.poll(() => chart().locator(".cv-usage-head").textContent(), { timeout: 15_000 }).toContain("每天");
    await expect.poll(() => columns().count()).toBe(7);
    await expect.poll(() => columns().first().getAttribute("aria-label")).toMatch(/^\d\d\/\d\d，/);
    await ranges.getByRole("button", { name: "24h" }).click();
    await expect.poll(() => columns().count()).toBe(25);
  });

  test.each([
    ["light", "wide", false, false],
    ["dark", "wide", true, false],
    ["light", "narrow", false, true],
    ["dark", "narrow", true, true],
  ])("screenshot: %s theme, %s", async (theme, _width, dark, narrow) => {
    await open({ dark, narrow });
    await columns().nth(12).locator('[data-project="prj_chaoxi"]').click();
    await page.mouse.move(2, 2);
    const shot = await screenshot(page, `usage-${theme}-${narrow ? "narrow" : "wide"}`);
    await chart().screenshot({ path: shot.replace(/\.png$/, "-chart.png") });
    // Nothing of the chart spills out of its card.
    const over = await chart().evaluate((el) => el.scrollWidth - el.clientWidth);
    expect(over).toBeLessThanOrEqual(1);
  });
});

describe("usage chart (stand-in server)", () => {
  test("another range asks the overview board once; the widget's own range sends nothing", async () => {
    const backend = demoBackend();
    panel.setFallback(backend.handler);
    try {
      await open({ server: true });
      const asked = () => panel.requests.filter((r) => r.path.startsWith("/api/boards/overview")).map((r) => r.path);
      expect(asked()).toEqual([]);
      const ranges = chart().getByRole("group", { name: "用量时间范围" });
      await ranges.getByRole("button", { name: "7 天" }).click();
      await expect.poll(() => columns().count(), { timeout: 15_000 }).toBe(7);
      expect(asked()).toEqual(["/api/boards/overview?range=7d"]);
      await ranges.getByRole("button", { name: "24h" }).click();
      await expect.poll(() => columns().count()).toBe(25);
      expect(asked()).toEqual(["/api/boards/overview?range=7d"]);
    } finally {
      panel.setFallback(null);
    }
  });
});
