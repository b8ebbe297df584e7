import { afterAll, beforeAll, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, startPageServer, type PageServer } from "./harness";
let browser: Browser; let pages: PageServer;
beforeAll(async () => { browser = await launchBrowser(); pages = await startPageServer(); });
afterAll(async () => { await browser?.close(); await pages?.close(); });
for (const [name, path, sel, w, theme] of [["board", "/projects/prj_lingxi", ".cv-pj-arch", 1440, "light"], ["narrow", "/projects/prj_lingxi", ".cv-pj-arch", 420, "dark"], ["chaoxi", "/projects/prj_chaoxi", ".cv-pj-arch", 1100, "dark"]] as const)
test(name, async () => {
  const page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize({ width: w, height: 900 });
  await page.addInitScript((t: string) => { localStorage.setItem("cv.active", "demo"); localStorage.setItem("cv.theme", t); }, theme);
  await page.goto(path);
  await page.locator(sel + " .cv-map-card").first().waitFor({ timeout: 15000 });
  await page.waitForTimeout(600);
  await page.locator(sel).first().screenshot({ path: `/tmp/hmap/${name}.png` });
  await page.context().close();
});
