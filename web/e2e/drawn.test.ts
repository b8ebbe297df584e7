// The connect screen drawn into the document: shown before any script only on a first start,
// in the right theme and order, inert, and replaced by React's own without anything moving.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";

let browser: Browser;
let pages: PageServer;
let page: GuardedPage;

const SIZES = { wide: { width: 1360, height: 880 }, narrow: { width: 390, height: 844 } } as const;
const DRAWN = "#root > .cv-connect-page[inert]";
const REACTS = "#root > .cv-connect-page:not([inert])";
const ENTRY = /\/assets\/index-[^/]+\.js$/;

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

type Open = { size?: keyof typeof SIZES; storage?: Record<string, string>; noScript?: boolean };

/** A fresh context at `path`; `noScript` keeps the page's script from loading, leaving only the document. */
async function open(path: string, opts: Open = {}) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize(SIZES[opts.size ?? "wide"]);
  // Whether a drawn copy was ever put into the document, seen from before the document loads.
  await page.addInitScript((storage) => {
    for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
    (window as unknown as { drawnSeen: boolean }).drawnSeen = false;
    new MutationObserver((records) => {
      for (const r of records)
        for (const n of r.addedNodes)
          if (n instanceof Element && n.matches(".cv-connect-page[inert]")) (window as unknown as { drawnSeen: boolean }).drawnSeen = true;
    }).observe(document, { childList: true, subtree: true });
  }, opts.storage ?? {});
  if (opts.noScript) await page.route(ENTRY, (route) => route.abort());
  await page.goto(path);
}

const drawnSeen = () => page.evaluate(() => (window as unknown as { drawnSeen: boolean }).drawnSeen);

/** Theme, colours and order of the screen at `selector`. */
function look(selector: string) {
  return page.evaluate((sel) => {
    const el = document.querySelector(sel)!;
    return {
      theme: document.documentElement.getAttribute("data-theme"),
      background: getComputedStyle(document.body).backgroundColor,
      card: getComputedStyle(el.querySelector(".cv-cs-form-card")!).backgroundColor,
      text: getComputedStyle(el.querySelector(".cv-cs-heading")!).color,
      button: el.querySelector(".cv-theme-btn")?.getAttribute("aria-label"),
      first: el.querySelector(".cv-connect")?.firstElementChild?.className,
    };
  }, selector);
}

/** Boxes of every element of the screen in document order; inside a chart only the chart's own box. */
function boxes(selector: string) {
  return page.evaluate(async (sel) => {
    await document.fonts.ready;
    const root = document.querySelector(sel)!;
    const out: string[] = [];
    const walk = (el: Element) => {
      const r = el.getBoundingClientRect();
      const chart = el.classList.contains("cv-tc");
      out.push(`${el.tagName.toLowerCase()}.${chart ? "cv-tc" : (el.getAttribute("class") ?? "")} ${r.x},${r.y},${r.width},${r.height}`);
      if (chart) return;
      for (const child of el.children) if (child.tagName !== "STYLE") walk(child);
    };
    walk(root);
    return out;
  }, selector);
}

describe("the connect screen drawn in the document", () => {
  test.each([
    ["wide", "light"],
    ["wide", "dark"],
    ["narrow", "light"],
    ["narrow", "dark"],
  ] as const)("%s %s: shown without any script, and React's own takes exactly its place", async (size, theme) => {
    const storage = { "cv.theme": theme };
    await open("/", { size, storage, noScript: true });
    await page.locator(DRAWN).waitFor();
    const drawn = await look(DRAWN);
    expect(drawn).toMatchObject({
      theme: theme === "dark" ? "dark" : null,
      button: theme === "dark" ? "切换到亮色模式" : "切换到深色模式",
      first: size === "narrow" ? "cv-cs-side" : "cv-cs-main",
    });
    await screenshot(page, `drawn-connect-${size}-${theme}`);
    const before = await boxes(DRAWN);

    await open("/", { size, storage });
    await page.locator(REACTS).waitFor();
    expect(await drawnSeen()).toBe(true);
    expect(await page.locator(".cv-connect-page").count()).toBe(1);
    // The same theme, colours and order as React's own.
    expect(await look(REACTS)).toEqual(drawn);
    // React's screen settles (fonts, the chart's first measurement) into the drawn copy's boxes.
    await expect.poll(() => boxes(REACTS)).toEqual(before);
  });

  test("the drawn copy takes no typing; React's takes it and submits", async () => {
    await open("/", { noScript: true });
    await page.locator(DRAWN).waitFor();
    await page.mouse.click(1000, 260);
    await page.keyboard.type("cv1:lost");
    expect(await page.evaluate(() => document.activeElement === document.body)).toBe(true);
    expect(await page.locator(".cv-cf textarea").inputValue()).toBe("");
    // Hidden from assistive technology too: roles find nothing until React has drawn.
    expect(await page.getByRole("button", { name: "连接", exact: true }).count()).toBe(0);

    await open("/");
    const code = page.getByRole("textbox", { name: "连接码" });
    await code.fill("cv1:not-a-code");
    await expect.poll(() => code.inputValue()).toBe("cv1:not-a-code");
    await page.getByRole("button", { name: "连接", exact: true }).click();
    await page.locator(`${REACTS} .cv-cf [role="alert"]`).waitFor();
    expect(await page.evaluate(() => window.location.pathname)).toBe("/connect");
  });

  const saved = JSON.stringify([{ id: "s1", name: "香港运维机", url: "http://127.0.0.1:9", token: "cv_key" }]);
  test.each([
    ["a saved connection", "/", { "cv.connections": saved }, REACTS],
    ["an active saved connection", "/", { "cv.connections": saved, "cv.active": "s1" }, ".cv-frame"],
    ["the demo", "/", { "cv.active": "demo" }, ".cv-frame"],
    ["the demo switch", "/?demo", {}, ".cv-frame"],
    ["a failed sign-in link", "/connect?login=failed", {}, REACTS],
    ["the public status page", "/status", {}, "#root > *"],
    ["a zoom the host will apply", "/", { "cv.client.zoom": "125" }, REACTS],
  ] as const)("never drawn with %s", async (_, path, storage, shown) => {
    await open(path, { storage });
    await page.locator(shown).first().waitFor();
    expect(await page.locator(DRAWN).count()).toBe(0);
    expect(await drawnSeen()).toBe(false);
  });
});
