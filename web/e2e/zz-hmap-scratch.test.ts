import { afterAll, beforeAll, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage } from "./harness";
import { startStaticServer } from "./standin/static";
let browser: Browser; let srv: { url: string; close(): Promise<void> };
beforeAll(async () => { browser = await launchBrowser(); srv = await startStaticServer("/tmp/hmap-wall"); });
afterAll(async () => { await browser?.close(); await srv?.close(); });
for (const theme of ["light", "dark"]) test(theme, async () => {
  const page = await newPage(browser, { baseURL: srv.url });
  await page.setViewportSize({ width: 1500, height: 800 });
  const errs: string[] = []; page.on("pageerror", (e) => errs.push(String(e))); page.on("console", (m) => { if (m.type() === "error") errs.push(m.text()); });
  await page.goto("/?theme=" + theme);
  await page.locator(".cv-map-card").first().waitFor({ timeout: 15000 });
  await page.waitForTimeout(400);
  await page.screenshot({ path: `/tmp/hmap/wall-${theme}.png` });
  console.log(errs.join("\n"));
  await page.context().close();
});
