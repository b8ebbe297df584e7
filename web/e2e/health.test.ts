// The health wall in headless Chromium: reached from the overview, the merged map, the server
// cards and the traffic trend; against the stand-in server, live endpoints that fail or lag.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { startStandin, type Fallback, type Standin } from "./standin/server";
import { demoBackend } from "./standin/demo-backend";

const KEY = "cv_e2e_health_0123456789";

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let page: GuardedPage;

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  panel = await startStandin({ key: KEY, name: "健康服务器" });
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await panel?.close();
});
afterEach(async () => {
  panel.setFallback(null);
  await page?.context().close();
});

async function open(
  path: string,
  opts: { dark?: boolean; narrow?: boolean; server?: boolean; desktop?: boolean; clock?: boolean; at?: Date } = {},
) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize(opts.narrow ? { width: 390, height: 844 } : { width: 1600, height: 960 });
  const storage: Record<string, string> = { "cv.theme": opts.dark ? "dark" : "light" };
  if (opts.server) {
    storage["cv.connections"] = JSON.stringify([{ id: "e2e", name: "健康服务器", url: panel.url, token: KEY, kind: "server" }]);
    storage["cv.active"] = "e2e";
  } else storage["cv.active"] = "demo";
  await page.addInitScript((items: Record<string, string>) => {
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  if (opts.desktop) {
    // A stand-in for the desktop host's bridge: enough for the page to know where it runs.
    await page.addInitScript(() => {
      (window as unknown as { corvane: unknown }).corvane = {
        call: (name: string) => Promise.resolve(name === "Client.Update" ? { phase: "current", version: "", notes: "", received: 0, total: 0 } : null),
      };
    });
  }
  if (opts.clock) await page.clock.install();
  if (opts.at) await page.clock.setFixedTime(opts.at);
  await page.goto(path);
  return page;
}

const wall = () => page.locator(".cv-health");
const cards = () => wall().locator(".cv-hw-server");
const liveLabel = () => wall().locator(".cv-hw-live");

async function waitForWall(live = true, lines = 2) {
  await expect.poll(() => cards().count(), { timeout: 15_000 }).toBe(3);
  await expect.poll(() => wall().locator(".cv-mapvp-sheet").count(), { timeout: 15_000 }).toBe(1);
  await expect.poll(() => wall().locator(".cv-hw-traffic .cv-tc-line").count(), { timeout: 15_000 }).toBe(lines);
  if (live) await expect.poll(() => liveLabel().textContent(), { timeout: 15_000 }).toMatch(/^实时/);
}

describe("health wall (demo)", () => {
  test("reached from 系统健康总览: the map of every project, a card per server and the traffic", async () => {
    await open("/");
    await page.getByRole("link", { name: "系统健康总览" }).first().click({ timeout: 15_000 });
    await page.waitForURL(pages.url + "/health");
    await waitForWall();
    // Without rail and top bar.
    await expect.poll(() => page.locator(".cv-rail, .cv-topbar").count()).toBe(0);

    const map = page.getByRole("region", { name: "全局资源架构图" });
    await expect.poll(() => map.getByRole("link", { name: "返回总控台" }).getAttribute("href")).toBe("/");
    await expect.poll(() => liveLabel().textContent(), { timeout: 15_000 }).toMatch(/^实时 \d\d:\d\d$/);
    // The collectors answer one by one; the count reaches all five shortly after the first.
    await expect
      .poll(() => liveLabel().getAttribute("title"), { timeout: 15_000 })
      .toMatch(/^每 15 秒刷新，服务器与容器已更新 5\/5 个采集器。流量趋势读取已记录的数据。$/);

    // Servers: the local one without a monitor, two with gauges and rates.
    await expect.poll(() => cards().locator(".cv-hw-server-name").allTextContents()).toEqual(["本机 (corvane-hk)", "hk-api-1", "sh-core-2"]);
    const hk = cards().nth(1);
    await expect.poll(() => hk.getAttribute("href")).toBe("/servers/srv_hk1");
    await expect.poll(() => hk.locator(".cv-hw-server-sub").textContent()).toBe("Debian GNU/Linux 12 LIVE");
    await expect.poll(() => hk.locator(".cv-hw-gauge-value").allTextContents()).toEqual(["41%", "72%", "42%"]);
    await expect.poll(() => hk.locator(".cv-hw-gauge").nth(1).getAttribute("title")).toBe("5,717 / 7,940 MB");
    await expect.poll(() => hk.locator(".cv-hw-net").textContent()).toBe("入站 1.83 Mbps出站 872 Kbps");
    await expect.poll(() => cards().first().locator(".cv-hw-gauge").count()).toBe(0);

    // The traffic of the projects whose topology names a traffic metric.
    const side = page.getByRole("complementary", { name: "服务器和资源流量" });
    const traffic = side.getByRole("region", { name: "项目流量趋势" });
    await expect.poll(() => traffic.locator(".cv-hw-traffic-name").allTextContents()).toEqual(["灵犀写作", "Mira 官网"]);
    await expect.poll(() => traffic.locator("a").first().getAttribute("title")).toBe("灵犀写作 · 查看项目详情");
    await expect.poll(() => traffic.locator("b").first().textContent()).toMatch(/ (MB|GB|TB)$/);

    await screenshot(page, "health-light-wide");

    // Hovering a project's traffic marks its part of the map and fades the other trend.
    const marked = () => wall().locator(".cv-map-card[data-marked]").evaluateAll((els) => els.map((e) => e.getAttribute("data-node")).sort());
    await traffic.getByRole("link", { name: /Mira 官网/ }).hover();
    await expect.poll(marked).toEqual(["res_m1", "res_m2", "res_m3"]);
    const strokes = await traffic.locator(".cv-tc-line").evaluateAll((els) => els.map((e) => (e as SVGElement).style.stroke));
    expect(strokes[0]).toContain("15%");
    expect(strokes[1]).not.toContain("15%");
    await page.mouse.move(2, 2);
    await expect.poll(marked).toEqual([]);
    // And the map previews the other way: a card of 灵犀写作 highlights its traffic row.
    await wall().locator('.cv-map-card[data-node="res_l4"]').hover();
    await expect.poll(() => traffic.locator("a[data-highlight]").textContent()).toContain("灵犀写作");

    // A server card opens its page inside the app: the document lives on, and back returns to the wall.
    await page.evaluate(() => ((window as unknown as { kept: boolean }).kept = true));
    await hk.click();
    await page.waitForURL(pages.url + "/servers/srv_hk1");
    await page.goBack();
    await waitForWall();
    await map.getByRole("link", { name: "返回总控台" }).click();
    await page.waitForURL(pages.url + "/");
    await expect.poll(() => page.evaluate(() => (window as unknown as { kept?: boolean }).kept)).toBe(true);
  });

  test.each([
    ["dark", "wide", true, false],
    ["light", "narrow", false, true],
    ["dark", "narrow", true, true],
  ])("screenshot: %s theme, %s", async (theme, width, dark, narrow) => {
    await open("/health", { dark, narrow });
    await waitForWall();
    await screenshot(page, `health-${theme}-${width}`);
    await expect.poll(() => page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth)).toBeLessThanOrEqual(0);
  });

  test("the traffic chart keeps to the width of its card as the window narrows and widens", async () => {
    await open("/health");
    await waitForWall();
    const traffic = wall().locator(".cv-hw-traffic");
    const fits = () =>
      traffic.evaluate((card) => {
        const svg = card.querySelector(".cv-tc svg:not(.cv-tc-hover)");
        const room = card.clientWidth - parseFloat(getComputedStyle(card).paddingLeft) - parseFloat(getComputedStyle(card).paddingRight);
        return svg ? Math.abs(Number(svg.getAttribute("width")) - Math.floor(room)) <= 1 : false;
      });
    await expect.poll(fits).toBe(true);
    for (const width of [900, 1600]) {
      await page.setViewportSize({ width, height: 960 });
      await expect.poll(fits).toBe(true);
    }
  });

  test("the hour still being counted is drawn dashed and marked 统计中, not as a fall", async () => {
    // Half past: the current hour holds half an hour of traffic.
    const at = new Date();
    at.setMinutes(30, 0, 0);
    await open("/health", { at });
    await waitForWall();
    const traffic = page.getByRole("region", { name: "项目流量趋势" });
    await expect.poll(() => traffic.locator(".cv-tc-open").count()).toBe(2);
    await expect.poll(() => traffic.locator(".cv-tc-open-label").textContent()).toBe("统计中");
    // Each dashed part carries on from where its solid line ends.
    const ends = await traffic.evaluate((el) => {
      const solid = [...el.querySelectorAll(".cv-tc-line")].map((p) => /([\d.]+),([\d.]+)$/.exec(p.getAttribute("d") ?? "")?.slice(1).join(","));
      const dashed = [...el.querySelectorAll(".cv-tc-open")].map((p) => /^M([\d.]+),([\d.]+)/.exec(p.getAttribute("d") ?? "")?.slice(1).join(","));
      return { solid, dashed };
    });
    expect(ends.dashed).toEqual(ends.solid);
    await expect.poll(() => traffic.locator(".cv-tc-open").first().getAttribute("stroke-dasharray")).toBe("4 4");
  });

  test("the desktop client gets the drag band and the pushed-down content", async () => {
    await open("/health", { desktop: true });
    await waitForWall();
    const band = await page.locator(".cv-health-band").evaluate((el) => {
      const cs = getComputedStyle(el);
      return { position: cs.position, height: cs.height, region: cs.getPropertyValue("--app-region").trim() };
    });
    expect(band).toEqual({ position: "fixed", height: "32px", region: "drag" });
    await expect.poll(() => wall().evaluate((el) => getComputedStyle(el).marginTop)).toBe("42px");
    await expect.poll(() => page.locator(".cv-health-side").evaluate((el) => getComputedStyle(el).display)).toBe("grid");
    await screenshot(page, "health-desktop");
  });
});

describe("health wall (stand-in server)", () => {
  function fallback(opts: { live404?: string; topologyFails?: string; overviewFails?: boolean }): Fallback {
    const backend = demoBackend();
    return async (method, path, body, headers) => {
      if (opts.overviewFails && path === "/api/overview") return { status: 500, body: { error: "总览读取失败" } };
      if (opts.live404 && path === `/api/servers/${opts.live404}/live`) return { status: 404, body: { error: "未找到" } };
      if (opts.topologyFails && path === `/api/projects/${opts.topologyFails}/topology`) return { status: 500, body: { error: "读取失败" } };
      return backend.handler(method, path, body, headers);
    };
  }

  test("a server without a live endpoint shows its stored reading as 缓存; a failed topology is noted", async () => {
    panel.setFallback(fallback({ live404: "srv_sh2", topologyFails: "prj_mira" }));
    await open("/health", { server: true });
    // Mira's traffic metric comes from its topology, which failed: one trend line is left.
    await waitForWall(false, 1);
    const sh = cards().nth(2);
    await expect.poll(() => sh.locator(".cv-hw-server-sub").textContent(), { timeout: 15_000 }).toMatch(/^Ubuntu 22\.04\.4 LTS缓存 · /);
    await expect.poll(() => sh.locator(".cv-hw-gauge-value").allTextContents()).toEqual(["55%", "84%", "87%"]);
    expect(panel.requests.some((r) => r.method === "GET" && r.path === "/api/servers/srv_sh2")).toBe(true);
    await expect.poll(() => wall().locator(".cv-hw-note", { hasText: "部分连线按上游关系显示" }).count()).toBe(1);
    // The other servers still answer live.
    await expect.poll(() => cards().nth(1).locator(".cv-hw-server-sub").textContent()).toBe("Debian GNU/Linux 12 LIVE");
  });

  test("a failed overview stands in place of the map, and the wall reads 连接中断", async () => {
    panel.setFallback(fallback({ overviewFails: true }));
    await open("/health", { server: true });
    const map = page.getByRole("region", { name: "全局资源架构图" });
    await map.getByText("总览读取失败").waitFor({ timeout: 15_000 });
    await expect.poll(() => map.locator(".cv-mapvp-region").count()).toBe(0);
    await expect.poll(() => liveLabel().textContent()).toBe("连接中断");
    // The servers answered: their cards still show.
    await expect.poll(() => cards().count(), { timeout: 15_000 }).toBe(3);
    // The traffic trend stops waiting for the overview's board.
    const traffic = page.getByRole("region", { name: "项目流量趋势" });
    await traffic.getByText("部分流量数据加载失败").waitFor();
    await expect.poll(() => traffic.locator(".cv-skeleton, [aria-busy='true']").count()).toBe(0);
    await screenshot(page, "health-overview-failed");
  });

  test("every 15 s the wall asks again; hidden it stops, and visible again it asks at once", async () => {
    panel.setFallback(fallback({}));
    await open("/health", { server: true, clock: true });
    await waitForWall(false);
    const asked = (path: string, method = "GET") => panel.requests.filter((r) => r.method === method && r.path === path).length;
    const counts = () => [asked("/api/overview"), asked("/api/servers"), asked("/api/servers/srv_hk1/live", "POST"), asked("/api/projects/prj_lingxi/topology")];
    const n0 = counts();
    await page.clock.runFor(15_000);
    await expect.poll(counts).toEqual(n0.map((n) => n + 1));

    const setHidden = (hidden: boolean) =>
      page.evaluate((h) => {
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
        document.dispatchEvent(new Event("visibilitychange"));
      }, hidden);
    await setHidden(true);
    const n1 = counts();
    await page.clock.runFor(45_000);
    // Give any request the timer might have sent the time to arrive.
    await new Promise((r) => setTimeout(r, 500));
    expect(counts()).toEqual(n1);
    await setHidden(false);
    await expect.poll(counts).toEqual(n1.map((n) => n + 1));
  });
});
