// Switching connections from the top bar, the quick-jump palette, editing saved connections with
// undo after delete, and the connect screen's order on a phone, in headless Chromium.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { animationsDone, launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { startStandin, type Standin } from "./standin/server";

const KEY = "cv_e2e_key_0123456789";
const SIZES = { wide: { width: 1360, height: 860 }, narrow: { width: 390, height: 844 } } as const;
type Size = keyof typeof SIZES;
type Theme = "light" | "dark";
type Saved = { id: string; name: string; url: string; token: string; kind: "server" };

let browser: Browser;
let pages: PageServer;
let hk: Standin;
let sg: Standin;
let page: GuardedPage;

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  [hk, sg] = await Promise.all([startStandin({ name: "香港运维机", key: KEY }), startStandin({ name: "新加坡节点", key: KEY })]);
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await Promise.all([hk?.close(), sg?.close()]);
});
afterEach(async () => {
  await page?.context().close();
});

const server = (id: string, name: string, url: string): Saved => ({ id, name, url, token: KEY, kind: "server" });

/** Opens a path with the given saved list and active id, seeded once (not again on reloads). */
async function open(path: string, opts: { saved?: Saved[]; active?: string; size?: Size; theme?: Theme } = {}) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize(SIZES[opts.size ?? "wide"]);
  await page.addInitScript(
    ([saved, active, theme]) => {
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("cv.connections", saved);
      if (active) localStorage.setItem("cv.active", active);
      if (theme) localStorage.setItem("cv.theme", theme);
    },
    [JSON.stringify(opts.saved ?? []), opts.active ?? "", opts.theme ?? ""] as const,
  );
  await page.goto(path);
  return page;
}

const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("cv.connections") ?? "[]") as Saved[]);
const active = () => page.evaluate(() => localStorage.getItem("cv.active"));
const indicator = () => page.locator(".cv-conn");
const menu = () => page.getByRole("menu", { name: "切换连接" });
const palette = () => page.getByRole("dialog", { name: "快速跳转" });
const options = () => palette().getByRole("option");
const savedNames = () => page.locator(".cv-saved-name").allTextContents();

describe("connection menu in the top bar", () => {
  test("lists every saved server, the demo and 管理连接; choosing one switches to it", async () => {
    const saved = [server("hk000001", "香港运维机", hk.url), server("sg000002", "新加坡节点", sg.url)];
    await open("/", { saved, active: "hk000001" });
    await expect.poll(() => indicator().textContent(), { timeout: 15_000 }).toBe("香港运维机");
    await expect.poll(() => indicator().getAttribute("title")).toBe(hk.url);

    await indicator().click();
    const items = menu().getByRole("menuitemradio");
    await expect.poll(() => items.allTextContents()).toEqual(["香港运维机" + hk.url, "新加坡节点" + sg.url, "演示数据"]);
    await expect
      .poll(() => items.evaluateAll((els) => els.map((e) => e.getAttribute("aria-checked"))))
      .toEqual(["true", "false", "false"]);
    await expect.poll(() => menu().getByRole("menuitem", { name: "管理连接" }).isVisible()).toBe(true);
    await screenshot(page, "quick-menu-wide-light");

    // Escape closes and gives focus back to the indicator.
    await page.keyboard.press("Escape");
    await expect.poll(() => menu().count()).toBe(0);
    await expect.poll(() => indicator().evaluate((e) => e === document.activeElement)).toBe(true);

    // Through the keyboard: open, down to the second server, Enter.
    await page.keyboard.press("Enter");
    await expect.poll(() => menu().isVisible()).toBe(true);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await expect.poll(() => indicator().textContent(), { timeout: 15_000 }).toBe("新加坡节点");
    await expect.poll(() => active()).toBe("sg000002");
    await expect.poll(() => new URL(page.url()).pathname).toBe("/");
    await expect.poll(() => sg.requests.some((r) => r.path === "/api/overview")).toBe(true);

    await indicator().click();
    await menu().getByRole("menuitemradio", { name: "演示数据" }).click();
    await expect.poll(() => indicator().textContent()).toBe("演示模式");
    await expect.poll(() => indicator().getAttribute("title")).toBe("演示数据不保存，点击切换连接");

    await indicator().click();
    await menu().getByRole("menuitem", { name: "管理连接" }).click();
    await page.waitForURL(pages.url + "/connect");
    await expect.poll(() => savedNames()).toEqual(["香港运维机", "新加坡节点"]);
  });

  test("a press outside closes the menu without switching", async () => {
    await open("/alerts", { saved: [server("hk000001", "香港运维机", hk.url)], active: "demo" });
    await indicator().click();
    await expect.poll(() => menu().isVisible()).toBe(true);
    await page.mouse.click(700, 500);
    await expect.poll(() => menu().count()).toBe(0);
    await expect.poll(() => active()).toBe("demo");
    await expect.poll(() => new URL(page.url()).pathname).toBe("/alerts");
  });
});

describe("quick-jump palette", () => {
  test("Ctrl+K finds projects by name, servers by tag or host, and Enter opens", async () => {
    await open("/", { saved: [server("hk000001", "香港运维机", hk.url)], active: "demo" });
    await page.locator(".cv-topbar").waitFor();
    await page.keyboard.press("Control+k");
    await expect.poll(() => palette().isVisible()).toBe(true);
    const input = palette().getByRole("combobox", { name: "快速跳转" });
    await expect.poll(() => input.evaluate((e) => e === document.activeElement)).toBe(true);
    await expect.poll(() => options().filter({ hasText: "灵犀写作" }).count()).toBeGreaterThan(0);
    await expect.poll(() => options().filter({ hasText: "香港运维机" }).count()).toBe(1);

    await input.fill("灵犀");
    await expect.poll(() => options().first().textContent()).toContain("灵犀写作");
    await page.keyboard.press("Enter");
    await expect.poll(() => palette().count()).toBe(0);
    await expect.poll(() => new URL(page.url()).pathname).toBe("/projects/prj_lingxi");

    // "/" outside a text field; arrows move the choice.
    await page.locator("body").click({ position: { x: 5, y: 300 } });
    await page.keyboard.press("/");
    await expect.poll(() => palette().isVisible()).toBe(true);
    await palette().getByRole("combobox").fill("198.51.100");
    await expect.poll(() => options().allTextContents()).toEqual([expect.stringContaining("sh-core-2")]);
    // With the query cleared, everything is listed: up from the first wraps to the last, and
    // down twice from the top reaches 服务器.
    await palette().getByRole("combobox").fill("");
    await page.keyboard.press("ArrowUp");
    await expect.poll(() => options().last().getAttribute("aria-selected")).toBe("true");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await expect.poll(() => options().nth(2).getAttribute("aria-selected")).toBe("true");
    await page.keyboard.press("Enter");
    await expect.poll(() => new URL(page.url()).pathname).toBe("/servers");

    await page.keyboard.press("/");
    await expect.poll(() => palette().isVisible()).toBe(true);
    await page.keyboard.press("Escape");
    await expect.poll(() => palette().count()).toBe(0);
  });

  test("a saved connection found by its address switches to it", async () => {
    await open("/alerts", { saved: [server("hk000001", "香港运维机", hk.url)], active: "demo" });
    await page.locator(".cv-topbar").waitFor();
    await page.keyboard.press("Control+k");
    await palette().getByRole("combobox").fill(new URL(hk.url).port);
    await expect.poll(() => options().allTextContents()).toEqual([expect.stringContaining("香港运维机")]);
    await page.keyboard.press("Enter");
    await expect.poll(() => indicator().textContent(), { timeout: 15_000 }).toBe("香港运维机");
    await expect.poll(() => active()).toBe("hk000001");
  });

  test.each<[Size, Theme]>([
    ["wide", "light"],
    ["wide", "dark"],
    ["narrow", "light"],
    ["narrow", "dark"],
  ])("looks right %s in %s", async (size, theme) => {
    await open("/", { active: "demo", size, theme, saved: [server("hk000001", "香港运维机", hk.url)] });
    await page.locator(".cv-topbar").waitFor();
    await page.keyboard.press("Control+k");
    await palette().getByRole("combobox").fill("h");
    await expect.poll(() => options().filter({ hasText: "hk-api-1" }).count()).toBe(1);
    await animationsDone(page);
    await screenshot(page, `quick-palette-${size}-${theme}`);
    if (size === "narrow") {
      await page.keyboard.press("Escape");
      await indicator().click();
      await expect.poll(() => menu().isVisible()).toBe(true);
      const box = await menu().boundingBox();
      expect(box!.x).toBeGreaterThanOrEqual(0);
      expect(box!.x + box!.width).toBeLessThanOrEqual(SIZES.narrow.width);
      await screenshot(page, `quick-menu-narrow-${theme}`);
    }
  });
});

describe("saved connections on the connect screen", () => {
  // The second one's key has gone stale; editing it in is the point of 编辑.
  const three = () => [
    server("hk000001", "香港运维机", hk.url),
    { ...server("sg000002", "新加坡节点", sg.url), token: "cv_stale" },
    server("xx000003", "备用机", "http://127.0.0.1:9"),
  ];

  test("编辑: a new name alone, a new key checked by the server", async () => {
    await open("/connect", { saved: three() });
    await expect.poll(() => savedNames()).toEqual(["香港运维机", "新加坡节点", "备用机"]);
    const row = (name: string) => page.locator(".cv-saved-item", { hasText: name });

    await row("备用机").getByRole("button", { name: "编辑" }).click();
    const form = page.getByRole("form", { name: "编辑 备用机" });
    await form.getByLabel("显示名称（可选）").fill("备用机 B");
    await form.getByRole("button", { name: "保存" }).click();
    await expect.poll(() => savedNames()).toEqual(["香港运维机", "新加坡节点", "备用机 B"]);
    await expect.poll(() => form.count()).toBe(0);

    await row("新加坡节点").getByRole("button", { name: "编辑" }).click();
    const sgForm = page.getByRole("form", { name: "编辑 新加坡节点" });
    await sgForm.getByLabel("连接密钥").fill("cv_wrong");
    await sgForm.getByRole("button", { name: "保存" }).click();
    await expect.poll(() => sgForm.getByText("密钥不正确", { exact: true }).count()).toBe(1);
    expect((await stored())[1].token).toBe("cv_stale");
    await screenshot(page, "quick-edit-wide-light");

    // The right key, the address written loosely and the name cleared: verified, named by the
    // server, kept in its place and id.
    await sgForm.getByLabel("服务器地址").fill(sg.url.replace("http://", "") + "/");
    await sgForm.getByLabel("连接密钥").fill(KEY);
    await sgForm.getByLabel("显示名称（可选）").fill("");
    await sgForm.getByRole("button", { name: "保存" }).click();
    await expect.poll(() => sgForm.count()).toBe(0);
    await expect.poll(async () => (await stored()).map((c) => [c.id, c.name, c.url, c.token])).toEqual([
      ["hk000001", "香港运维机", hk.url, KEY],
      ["sg000002", "新加坡节点", sg.url, KEY],
      ["xx000003", "备用机 B", "http://127.0.0.1:9", KEY],
    ]);
  });

  test("删除 is immediate; 撤销 puts it back in its place; without it the notice leaves after 8 s", async () => {
    await open("/connect", { saved: three(), active: "sg000002" });
    await page.locator(".cv-saved-item", { hasText: "新加坡节点" }).getByRole("button", { name: "删除" }).click();
    await expect.poll(() => savedNames()).toEqual(["香港运维机", "备用机"]);
    await expect.poll(() => active()).toBeNull();
    const notice = page.locator(".cv-notice", { hasText: "已删除「新加坡节点」" });
    await notice.getByRole("button", { name: "撤销" }).click();
    await expect.poll(() => savedNames()).toEqual(["香港运维机", "新加坡节点", "备用机"]);
    await expect.poll(() => active()).toBe("sg000002");
    await expect.poll(() => notice.count()).toBe(0);

    await page.locator(".cv-saved-item", { hasText: "备用机" }).getByRole("button", { name: "删除" }).click();
    const gone = page.locator(".cv-notice", { hasText: "已删除「备用机」" });
    await expect.poll(() => gone.count()).toBe(1);
    const shownAt = Date.now();
    await expect.poll(() => gone.count(), { timeout: 15_000 }).toBe(0);
    expect(Date.now() - shownAt).toBeGreaterThan(5_000);
    await expect.poll(() => savedNames()).toEqual(["香港运维机", "新加坡节点"]);
  });
});

describe("edit form and undo notice", () => {
  test.each<[Size, Theme]>([
    ["narrow", "light"],
    ["narrow", "dark"],
    ["wide", "light"],
    ["wide", "dark"],
  ])("look right %s in %s", async (size, theme) => {
    const saved = [server("hk000001", "香港运维机", hk.url), server("sg000002", "新加坡节点", sg.url)];
    await open("/connect", { size, theme, saved });
    await page.locator(".cv-saved-item", { hasText: "新加坡节点" }).getByRole("button", { name: "删除" }).click();
    await page.locator(".cv-notice", { hasText: "已删除「新加坡节点」" }).getByRole("button", { name: "撤销" }).waitFor();
    await page.locator(".cv-saved-item", { hasText: "香港运维机" }).getByRole("button", { name: "编辑" }).click();
    await page.getByRole("form", { name: "编辑 香港运维机" }).scrollIntoViewIfNeeded();
    await animationsDone(page);
    await page.screenshot({ path: (await screenshot(page, `quick-edit-undo-${size}-${theme}`)).replace(/\.png$/, "-view.png") });
  });
});

describe("connect screen order", () => {
  test.each<[Size, Theme]>([
    ["narrow", "light"],
    ["narrow", "dark"],
    ["wide", "light"],
    ["wide", "dark"],
  ])("%s in %s", async (size, theme) => {
    await open("/connect", { size, theme, saved: [server("hk000001", "香港运维机", hk.url)] });
    const form = page.locator(".cv-cs-form-card");
    const showcase = page.locator('[aria-label="监控功能演示"]');
    const downloads = page.getByRole("heading", { name: "下载客户端" });
    await form.waitFor();
    await showcase.waitFor();
    const [f, s, d] = await Promise.all([form.boundingBox(), showcase.boundingBox(), downloads.boundingBox()]);
    if (size === "narrow") {
      // The form leads, in reading order too.
      expect(f!.y + f!.height).toBeLessThanOrEqual(s!.y);
      expect(s!.y).toBeLessThan(d!.y);
      expect(await page.evaluate(() => {
        const a = document.querySelector(".cv-cs-form-card")!;
        const b = document.querySelector(".cv-cs-intro")!;
        return !!(a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);
      })).toBe(true);
    } else {
      expect(f!.x).toBeGreaterThan(s!.x + s!.width - 1);
    }
    await animationsDone(page);
    await screenshot(page, `quick-connect-${size}-${theme}`);
  });

  test("typing survives the window crossing the phone width", async () => {
    await open("/connect");
    await page.getByPlaceholder("例如 香港运维机").fill("留着的名字");
    await page.setViewportSize(SIZES.narrow);
    await expect.poll(() => page.evaluate(() => {
      const a = document.querySelector(".cv-cs-side")!;
      return !!(a.compareDocumentPosition(document.querySelector(".cv-cs-main")!) & Node.DOCUMENT_POSITION_FOLLOWING);
    })).toBe(true);
    expect(await page.getByPlaceholder("例如 香港运维机").inputValue()).toBe("留着的名字");
  });
});
