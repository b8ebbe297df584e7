// Renders the chart gallery in headless Chromium from a throwaway build, in both themes.
import react from "@vitejs/plugin-react";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchBrowser, newPage, screenshot } from "./harness";
import { startStaticServer } from "./standin/static";

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

// The gallery is never part of the page tree, so it gets its own entry outside it.
async function buildGallery(dir: string): Promise<string> {
  const mod = (p: string) => JSON.stringify(path.join(WEB, p));
  writeFileSync(
    path.join(dir, "index.html"),
    `<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>charts</title></head>` +
      `<body><div id="root"></div><script type="module" src="./entry.ts"></script></body></html>`,
  );
  writeFileSync(
    path.join(dir, "entry.ts"),
    [
      `import ${mod("node_modules/@fontsource/ibm-plex-sans/400.css")};`,
      `import ${mod("node_modules/@fontsource/ibm-plex-mono/400.css")};`,
      `import ${mod("node_modules/@fontsource/ibm-plex-mono/500.css")};`,
      `import ${mod("src/app/styles.css")};`,
      `import { createElement } from ${mod("node_modules/react/index.js")};`,
      `import { createRoot } from ${mod("node_modules/react-dom/client.js")};`,
      `import { ChartGallery } from ${mod("src/infrastructure/charts/gallery.tsx")};`,
      `createRoot(document.getElementById("root")).render(createElement(ChartGallery));`,
    ].join("\n"),
  );
  const out = path.join(dir, "dist");
  await build({
    root: dir,
    configFile: false,
    logLevel: "error",
    plugins: [react()],
    build: { outDir: out, emptyOutDir: true, assetsInlineLimit: 0 },
  });
  return out;
}

describe("chart gallery in Chromium", () => {
  let dir: string;
  let server: { url: string; close(): Promise<void> };
  let browser: Browser;

  beforeAll(async () => {
    dir = mkdtempSync(path.join(tmpdir(), "cv-charts-"));
    server = await startStaticServer(await buildGallery(dir));
    browser = await launchBrowser();
  }, 120_000);

  afterAll(async () => {
    await browser?.close();
    await server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test.each(["light", "dark"])("draws every primitive and hovers in the %s theme", async (theme) => {
    const page = await newPage(browser, { baseURL: server.url });
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
    await page.goto("/");
    await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
    await page.waitForSelector(".cv-chart-gallery .cv-tc svg");

    // Measured widths arrive through the resize observer, so every chart has a plot.
    await expect.poll(() => page.locator(".cv-tc-plot svg").count()).toBeGreaterThanOrEqual(8);
    await expect.poll(() => page.getByText("暂无数据 · 等待首次采集").count()).toBe(1);
    await expect.poll(() => page.getByText("首个采样点 · 下次采集后显示趋势线").count()).toBe(1);

    // Gradient ids stay unique across all charts on the page.
    const ids = await page.$$eval("linearGradient", (gs) => gs.map((g) => g.id));
    expect(new Set(ids).size).toBe(ids.length);

    // Lines take their colour from the palette of the current theme.
    const stroke = await page.locator(".cv-tc-line").first().evaluate((el) => getComputedStyle(el).stroke);
    expect(stroke).toBe(theme === "dark" ? "rgb(102, 173, 255)" : "rgb(52, 121, 231)");

    const first = page.locator(".cv-tc-plot").first();
    const box = (await first.boundingBox())!;
    await page.mouse.move(box.x + box.width * 0.6, box.y + box.height / 2);
    const tip = page.getByRole("tooltip");
    await expect.poll(() => tip.count()).toBe(1);
    await expect.poll(() => tip.textContent()).toContain("灵犀写作");
    await expect.poll(() => tip.textContent()).toMatch(/\d+ 次/);
    const tipBox = (await tip.boundingBox())!;
    expect(tipBox.x).toBeGreaterThanOrEqual(box.x);
    expect(tipBox.x + tipBox.width).toBeLessThanOrEqual(box.x + box.width + 1);

    await screenshot(page, `charts-${theme}-hover`);
    await page.mouse.move(0, 0);
    await expect.poll(() => tip.count()).toBe(0);

    // A week of one-minute samples: drawn per pixel column, read per sample.
    const week = page.locator("section", { has: page.getByRole("heading", { name: "7 天 · 每分钟" }) });
    const plotOf = () =>
      week
        .locator(".cv-tc-grid line")
        .first()
        .evaluate((el) => ({ left: Number(el.getAttribute("x1")), right: Number(el.getAttribute("x2")) }));
    const plot = await plotOf();
    const segments = await week.locator(".cv-tc-line").evaluate((el) => (el.getAttribute("d") ?? "").split("C").length - 1);
    expect(segments).toBeLessThan(4 * (plot.right - plot.left));
    // The axis ends at the last sample though the range runs hours on; no day is named twice.
    await expect.poll(() => week.locator(".cv-tc-plot circle").first().getAttribute("cx").then(Number)).toBeCloseTo(plot.right, 0);
    const days = await week.locator(".cv-tc-axis text[text-anchor]").allTextContents();
    const dayTexts = days.filter((d) => /^\d+\/\d+$/.test(d));
    expect(dayTexts.length).toBeGreaterThan(1);
    expect(new Set(dayTexts).size).toBe(dayTexts.length);
    for (const f of [0.23, 0.61]) {
      // Measured and moved on each try: a late font may still shift the card.
      await expect
        .poll(async () => {
          const box = (await week.locator(".cv-tc-plot").boundingBox())!;
          const plot = await plotOf();
          const px = plot.left + f * (plot.right - plot.left);
          await page.mouse.move(box.x + px, box.y + box.height / 2);
          const wanted = Math.round(((px - plot.left) / (plot.right - plot.left)) * (7 * 1440 - 1));
          const m = /每分钟\s*([\d,]+) 次/.exec((await tip.textContent({ timeout: 1000 }).catch(() => "")) ?? "");
          return m ? Math.abs(Number(m[1].replace(/,/g, "")) - wanted) <= 1 : false;
        })
        .toBe(true);
    }
    await page.mouse.move(0, 0);
    await expect.poll(() => tip.count()).toBe(0);
    await screenshot(page, `charts-${theme}`);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});
