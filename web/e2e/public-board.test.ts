// The public status board in headless Chromium: demo links opened without a connection,
// and the same page served by the stand-in Panel server reading its data with a relative POST.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";

let browser: Browser;
let pages: PageServer;
let page: GuardedPage;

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
});

describe("public board", () => {
  test("scratch", async () => {
    page = await newPage(browser, { baseURL: pages.url });
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.goto("/status#demo_sample");
    await page.getByRole("heading", { name: "灵犀写作 · 运行状态" }).waitFor();
    await page.waitForTimeout(1500);
    await screenshot(page, "scratch-light");
    await page.evaluate(() => document.documentElement.setAttribute("data-theme", "dark"));
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForTimeout(800);
    await screenshot(page, "scratch-dark-narrow");
  });
});
