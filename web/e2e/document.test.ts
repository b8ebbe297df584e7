// The page document as the page server delivers it: one module script, one style sheet, nothing from afar.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { startPageServer, type PageServer } from "./harness";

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
    expect(html).not.toMatch(/(src|href)="(https?:)?\/\//);
    expect(html).toContain('<div id="root"></div>');
  });
});
