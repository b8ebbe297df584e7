import { test } from "vitest";
import { launchBrowser, newPage, screenshot } from "/work/main/web/e2e/harness";
import { startStaticServer } from "/work/main/web/e2e/standin/static";

test("look", async () => {
  const server = await startStaticServer("/tmp/hhost/dist");
  const browser = await launchBrowser();
  for (const [name, url, width] of [["frame", "/?demo", 1280], ["frame-narrow", "/?demo", 900], ["connect", "/connect", 1280], ["health", "/health?demo", 1280]] as const) {
    const page = await newPage(browser, { baseURL: server.url });
    await page.setViewportSize({ width, height: 700 });
    await page.emulateMedia({ reducedMotion: "reduce" });
    await page.addInitScript(`window.corvane = { call: async (n, a) => n === "Client.Update" ? { phase: "current" } : null };
      document.addEventListener("DOMContentLoaded", () => { const s = document.documentElement.style; s.setProperty("--titlebar-right-inset", "138px"); s.setProperty("--titlebar-left-inset", "0px"); s.setProperty("--titlebar-buttons-bottom", "40px"); });`);
    await page.goto(url);
    await page.waitForTimeout(1200);
    console.log(name, await page.evaluate(() => document.documentElement.getAttribute("data-client")), page.url());
    await screenshot(page, "look-" + name);
    await page.close();
  }
  await browser.close();
  await server.close();
}, 60000);
