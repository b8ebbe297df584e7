// The page document as the page server delivers it: one module script, one style sheet, nothing from afar.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchBrowser, newPage, startPageServer, type PageServer } from "./harness";

let pages: PageServer;
beforeAll(async () => {
  pages = await startPageServer();
});
afterAll(async () => {
  await pages?.close();
});

describe("index.html", () => {
  test("carries one module script and one style sheet under /assets/, and no outside address", async () => {
    const html = await (await fetch(pages.url + "/")).text();
    const scripts = [...html.matchAll(/<script[^>]*type="module"[^>]*src="([^"]+)"/g)].map((m) => m[1]);
    const sheets = [...html.matchAll(/<link[^>]*rel="stylesheet"[^>]*href="([^"]+)"/g)].map((m) => m[1]);
    expect(scripts).toHaveLength(1);
    expect(sheets).toHaveLength(1);
    expect([...scripts, ...sheets].every((u) => u.startsWith("/assets/"))).toBe(true);
    // Links a person follows (the drawn connect screen's) are no loads.
    expect(html.replace(/<a\s[^>]*>/g, "<a>")).not.toMatch(/(src|href)="(https?:)?\/\//);
    expect(html).toContain('<div id="root"></div>');
  });

  test("names the entry and its runtime only after the drawn connect screen is placed", async () => {
    const html = await (await fetch(pages.url + "/")).text();
    const placed = html.indexOf('getElementById("root").appendChild(page)');
    expect(placed).toBeGreaterThan(0);
    const entry = [...html.matchAll(/<(script type="module"|link rel="modulepreload")[^>]*>/g)].map((m) => m.index);
    expect(entry).toHaveLength(2);
    expect(entry.every((at) => at > placed)).toBe(true);
  });

  test("preloads the Latin faces the connect screen draws with, each fetched once", async () => {
    const html = await (await fetch(pages.url + "/")).text();
    const fonts = [...html.matchAll(/<link[^>]*rel="preload"[^>]*as="font"[^>]*href="([^"]+)"/g)].map((m) => m[1]);
    expect(fonts.map((u) => u.replace(/-[^-]+\.woff2$/, ""))).toEqual(
      ["mono-latin-400", "mono-latin-500", "sans-latin-400", "sans-latin-500", "sans-latin-600"].map(
        (face) => `/assets/ibm-plex-${face}-normal`,
      ),
    );
    const browser = await launchBrowser();
    try {
      const page = await newPage(browser);
      await page.goto(pages.url + "/connect");
      await page.locator("form.cv-cf").waitFor();
      const fetched = () =>
        page.evaluate(() =>
          performance
            .getEntriesByType("resource")
            .map((e) => new URL(e.name).pathname)
            .filter((p) => p.endsWith(".woff2")),
        );
      // The screen's own requests for the faces find the preloads: none is fetched a second time.
      await expect.poll(fetched).toEqual(expect.arrayContaining(fonts));
      await expect.poll(() => page.evaluate(() => document.fonts.status)).toBe("loaded");
      expect((await fetched()).filter((p) => fonts.includes(p)).sort()).toEqual([...fonts].sort());
    } finally {
      await browser.close();
    }
  });
});
