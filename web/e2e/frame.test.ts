// The page skeleton in headless Chromium: connect screen, theme, routes and the frame around the views.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { animationsDone, launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";

let browser: Browser;
let pages: PageServer;
let page: GuardedPage;

const SIZES = { wide: { width: 1440, height: 900 }, narrow: { width: 390, height: 844 } } as const;
type Size = keyof typeof SIZES;
type Theme = "light" | "dark";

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

async function open(path: string, opts: { size?: Size; theme?: Theme; demo?: boolean } = {}) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize(SIZES[opts.size ?? "wide"]);
  if (opts.theme || opts.demo) {
    await page.addInitScript(
      ([theme, demo]) => {
        if (sessionStorage.getItem("seeded")) return;
        sessionStorage.setItem("seeded", "1");
        if (theme) localStorage.setItem("cv.theme", theme);
        if (demo) localStorage.setItem("cv.active", "demo");
      },
      [opts.theme ?? "", opts.demo ? "1" : ""] as const,
    );
  }
  await page.goto(path);
  return page;
}

const themeOf = () => page.evaluate(() => document.documentElement.getAttribute("data-theme"));
const themeColour = () => page.evaluate(() => document.querySelector('meta[name="theme-color"]')?.getAttribute("content"));
const path = () => new URL(page.url()).pathname;

describe("page document", () => {
  test("every history route gets the same index.html, which is the product's document", async () => {
    const home = await fetch(pages.url + "/");
    const html = await home.text();
    expect(home.headers.get("content-type")).toBe("text/html; charset=utf-8");
    for (const p of ["/connect", "/status", "/projects/prj_1"]) expect(await (await fetch(pages.url + p)).text()).toBe(html);
    expect((await fetch(pages.url + "/assets/missing.js")).status).toBe(404);

    await open("/connect");
    await page.getByRole("heading", { name: "项目运行，一目了然。" }).waitFor();
    const doc = await page.evaluate((text) => {
      const d = new DOMParser().parseFromString(text, "text/html");
      const meta = (sel: string) => d.querySelector(sel)?.getAttribute("content");
      return {
        lang: d.documentElement.lang,
        charset: d.characterSet,
        viewport: meta('meta[name="viewport"]'),
        themeColour: meta('meta[name="theme-color"]'),
        title: d.title,
        description: meta('meta[name="description"]'),
        ogTitle: meta('meta[property="og:title"]'),
        ogDescription: meta('meta[property="og:description"]'),
        siteName: meta('meta[property="og:site_name"]'),
        icon: d.querySelector('link[rel="icon"]')?.getAttribute("href"),
        modules: [...d.querySelectorAll('script[type="module"]')].map((s) => s.getAttribute("src")),
        styles: [...d.querySelectorAll('link[rel="stylesheet"]')].map((s) => s.getAttribute("href")),
        earlyTheme: [...d.querySelectorAll("script:not([src])")].some((s) => s.textContent?.includes("cv.theme")),
        root: d.getElementById("root")?.outerHTML,
      };
    }, html);
    const description =
      "开源、可自部署的 AI 运维与项目监控面板：把分散在各云厂商的前端、后端、服务器与业务任务关联成项目，由 Agent 对话接入、持续采集、异常推送。";
    expect(doc).toMatchObject({
      lang: "zh-CN",
      charset: "UTF-8",
      themeColour: "#f8f9fa",
      title: "Corvane · AI 运维驾驶舱",
      description,
      ogTitle: "Corvane · AI 运维驾驶舱",
      ogDescription: description,
      siteName: "Corvane",
      icon: "/favicon.svg",
      earlyTheme: true,
      root: '<div id="root"></div>',
    });
    expect(doc.viewport?.replace(/\s/g, "")).toBe("width=device-width,initial-scale=1,viewport-fit=cover");
    expect(doc.modules).toEqual([expect.stringMatching(/^\/assets\/[^/]+\.js$/)]);
    expect(doc.styles).toEqual([expect.stringMatching(/^\/assets\/[^/]+\.css$/)]);
  });

  test("fonts, icon and platform sprite come from the page's own tree", async () => {
    const fonts: string[] = [];
    // Listening from the document's own load on: it preloads the first faces.
    page = await newPage(browser, { baseURL: pages.url });
    await page.setViewportSize(SIZES.wide);
    page.on("response", (r) => {
      if (r.request().resourceType() === "font") fonts.push(`${r.status()} ${r.url()}`);
    });
    await page.goto("/connect");
    await page.getByRole("heading", { name: "项目运行，一目了然。" }).waitFor();
    const loaded = await page.evaluate(async () => {
      const faces = ["400 16px 'IBM Plex Sans'", "500 16px 'IBM Plex Sans'", "600 16px 'IBM Plex Sans'", "400 16px 'IBM Plex Mono'", "500 16px 'IBM Plex Mono'"];
      await Promise.all(faces.map((f) => document.fonts.load(f, "Corvane 0123")));
      return faces.filter((f) => document.fonts.check(f, "Corvane 0123"));
    });
    expect(loaded).toHaveLength(5);
    expect(fonts.length).toBeGreaterThanOrEqual(5);
    for (const f of fonts) expect(f).toMatch(new RegExp(`^200 ${pages.url}/assets/[^/]+\\.woff2?$`));

    for (const [p, symbol] of [["/favicon.svg", "<svg"], ["/platforms.svg", 'id="ios"']]) {
      const res = await fetch(pages.url + p);
      expect(res.headers.get("content-type")).toBe("image/svg+xml");
      expect(await res.text()).toContain(symbol);
    }
    const sprite = await (await fetch(pages.url + "/platforms.svg")).text();
    for (const id of ["windows", "macos", "android", "ios"]) expect(sprite).toContain(`<symbol id="${id}"`);
  });
});

describe("connect screen", () => {
  test.each<[Size, Theme]>([
    ["wide", "light"],
    ["wide", "dark"],
    ["narrow", "light"],
    ["narrow", "dark"],
  ])("renders %s in %s", async (size, theme) => {
    await open("/connect", { size, theme });
    await page.getByRole("heading", { name: "项目运行，一目了然。" }).waitFor();
    await expect.poll(() => themeOf()).toBe(theme === "dark" ? "dark" : null);
    await expect.poll(() => page.evaluate(() => document.fonts.check("600 16px 'IBM Plex Sans'"))).toBe(true);
    await page.evaluate(() => document.fonts.ready);
    for (const name of ["监控功能演示"]) expect(await page.getByRole("region", { name }).isVisible()).toBe(true);
    await expect.poll(() => page.getByRole("button", { name: "连接", exact: true }).isVisible()).toBe(true);
    await expect.poll(() => page.locator(".cv-dl-icon use").first().getAttribute("href")).toBe("/platforms.svg#windows");
    // Nothing on the screen may stick out sideways.
    await expect.poll(() => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
    await screenshot(page, `frame-connect-${size}-${theme}`);
  });

  test("the theme button flips the theme, and the choice survives a reload", async () => {
    await open("/connect");
    await expect.poll(() => themeOf()).toBeNull();
    await expect.poll(() => themeColour()).toBe("#f8f9fa");
    await page.locator(".cv-connect-themebar").getByRole("button", { name: "切换到深色模式" }).click();
    await expect.poll(() => themeOf()).toBe("dark");
    await expect.poll(() => themeColour()).toBe("#0a0a0a");
    await expect.poll(() => page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe("rgb(18, 18, 18)");

    await page.reload();
    // The document's own script sets the theme before the application runs.
    await expect.poll(() => page.evaluate(() => document.documentElement.getAttribute("data-theme"))).toBe("dark");
    await expect.poll(() => themeColour()).toBe("#0a0a0a");
    await page.getByRole("button", { name: "切换到亮色模式" }).click();
    await page.reload();
    await expect.poll(() => themeOf()).not.toBe("dark");
    await expect.poll(() => page.evaluate(() => localStorage.getItem("cv.theme"))).toBe("light");
    await expect.poll(() => themeColour()).toBe("#f8f9fa");
  });

  test("carousel controls move the cards; the install command copies", async () => {
    await open("/connect");
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: pages.url });
    const region = page.getByRole("region", { name: "监控功能演示" });
    await region.getByRole("button", { name: "暂停轮播" }).click();
    await region.getByRole("button", { name: "自动轮播" }).waitFor();
    await region.getByRole("button", { name: "下一项" }).click();
    await expect.poll(() => region.locator('.cv-sc-pick[aria-current="true"]').textContent()).toBe("服务器负载");
    await expect.poll(() => page.locator(".cv-sc-track").evaluate((el) => el.scrollLeft)).toBeGreaterThan(300);
    await region.getByRole("button", { name: "异常追踪" }).click();
    await expect.poll(() => page.getByText("降低并发后完成 1,284 条更新").isVisible()).toBe(true);

    await page.getByRole("button", { name: "复制" }).click();
    await page.getByRole("status").getByText("已复制命令").waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    expect(copied).toMatch(/^curl -fsSL https:\/\/\S+\/install\.sh \| sudo bash$/);
  });
});

describe("routes", () => {
  test("without a connection any frame path leads to /connect; /status stays", async () => {
    await open("/projects/prj_1");
    await page.getByRole("heading", { name: "连接你的 Corvane" }).waitFor();
    expect(path()).toBe("/connect");
    await page.goto("/status#demo_token");
    await page.getByText("看板不存在或已停止分享").waitFor();
    expect(path()).toBe("/status");
    await expect.poll(() => page.getByRole("navigation", { name: "主导航" }).count()).toBe(0);
  });

  test("with a connection an unknown path becomes /", async () => {
    await open("/no/such/page", { demo: true });
    await page.locator(".cv-topbar").waitFor();
    await expect.poll(path).toBe("/");
  });
});

describe("frame in the demo connection", () => {
  test.each<[Size, Theme]>([
    ["wide", "light"],
    ["wide", "dark"],
    ["narrow", "light"],
    ["narrow", "dark"],
  ])("%s in %s", async (size, theme) => {
    await open("/", { size, theme, demo: true });
    await page.locator(".cv-topbar").waitFor();
    await page.getByRole("button", { name: "演示模式" }).waitFor();
    const rail = page.locator(".cv-rail");
    const tabbar = page.locator(".cv-tabbar");
    if (size === "wide") {
      await expect.poll(() => rail.isVisible()).toBe(true);
      await expect.poll(() => tabbar.isVisible()).toBe(false);
      await expect.poll(() => page.getByRole("button", { name: "刷新数据" }).isVisible()).toBe(true);
      await expect.poll(() => page.locator(".cv-topbar-settings").isVisible()).toBe(false);
    } else {
      await expect.poll(() => rail.isVisible()).toBe(false);
      await expect.poll(() => tabbar.isVisible()).toBe(true);
      await expect.poll(() => page.getByRole("button", { name: "刷新数据" }).isVisible()).toBe(false);
      await expect.poll(() => page.locator(".cv-topbar-settings").isVisible()).toBe(true);
      await expect.poll(() => tabbar.getByRole("link").count()).toBe(7);
    }
    await expect.poll(() => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
    await animationsDone(page);
    await screenshot(page, `frame-demo-${size}-${theme}`);
  });

  test("the agent drawer opens over a layer and closes on the layer and on navigation", async () => {
    await open("/alerts", { demo: true });
    await page.locator(".cv-rail").getByRole("link", { name: "服务器" }).click();
    await expect.poll(path).toBe("/servers");
    const drawer = page.getByRole("dialog", { name: "Agent" });
    await page.getByRole("button", { name: "Agent", exact: true }).click();
    await drawer.waitFor();
    await expect.poll(() => page.locator(".cv-drawer-layer").isVisible()).toBe(true);
    await animationsDone(page);
    await screenshot(page, "frame-demo-drawer");
    await page.mouse.click(200, 400);
    await drawer.waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Agent", exact: true }).click();
    await drawer.waitFor();
    await page.goBack();
    await drawer.waitFor({ state: "detached" });
    expect(path()).toBe("/alerts");
  });

  test("/health has no rail or top bar, and the theme button is gone with them", async () => {
    await open("/health", { demo: true });
    await page.locator(".cv-health").waitFor();
    await expect.poll(() => page.locator(".cv-rail, .cv-topbar, .cv-tabbar").count()).toBe(0);
  });
});
