// Connections, sign-in links, the live indicator and routing, driven in headless Chromium.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, pageTree, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { startStandin, type Standin } from "./standin/server";
import { encodeConnectionCode } from "../src/foundation/connections/code";

const KEY = "cv_e2e_key_0123456789";
const LOGIN_FAILED = "直达链接不可用。请运行 corvane info 获取新链接，或使用连接码。";

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let page: GuardedPage;

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  // The stand-in also serves the page, so a sign-in link is same-origin with its API.
  panel = await startStandin({ name: "香港运维机", key: KEY, pageRoot: pageTree() });
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await panel?.close();
});
afterEach(async () => {
  panel.setMode("normal");
  panel.restoreStream();
  await page?.context().close();
});

const open = async (base: string, path: string) => {
  page = await newPage(browser, { baseURL: base });
  await page.goto(path);
  return page;
};
const connectButton = () => page.getByRole("button", { name: "连接", exact: true });
const indicator = () => page.locator(".cv-conn");
const errorLine = (text: string) => page.getByText(text, { exact: true });

async function connectByCode(code: string, name = "") {
  await page.getByPlaceholder("cv1:…").fill(code);
  if (name) await page.getByPlaceholder("例如 香港运维机").fill(name);
  await connectButton().click();
}

describe("connect screen", () => {
  test("by connection code: lands on / and the indicator names the server", async () => {
    await open(pages.url, "/connect");
    const code = encodeConnectionCode({ u: panel.url + "/", t: KEY, n: "码里的名字" });
    await page.getByPlaceholder("cv1:…").fill(code);
    await expect.poll(() => page.getByText("连接至").textContent()).toContain(panel.url);
    await connectButton().click();
    await page.waitForURL(pages.url + "/");
    await expect.poll(() => indicator().textContent(), { timeout: 15_000 }).toBe("码里的名字");
    await screenshot(page, "foundation-connected");

    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("cv.connections") ?? "[]"));
    expect(stored).toEqual([expect.objectContaining({ url: panel.url, token: KEY, name: "码里的名字", kind: "server" })]);
    // The key travels in the header only.
    const mine = panel.requests.filter((r) => r.origin === pages.url);
    expect(mine.some((r) => r.path === "/api/stream" && r.authorization === "Bearer " + KEY)).toBe(true);
    expect(mine.every((r) => !r.path.includes(KEY))).toBe(true);
    expect(mine.filter((r) => r.path === "/api/ping").every((r) => r.authorization === undefined)).toBe(true);
  });

  test("by address and key: address normalised, server's name used", async () => {
    await open(pages.url, "/connect");
    await page.getByRole("tab", { name: "地址 + 密钥" }).click();
    await page.getByPlaceholder("https://…").fill(" " + panel.url.replace("http://", "") + "/ ");
    await page.getByPlaceholder("cv_…").fill(KEY);
    await connectButton().click();
    await page.waitForURL(pages.url + "/");
    await expect.poll(() => indicator().textContent(), { timeout: 15_000 }).toBe("香港运维机");
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("cv.connections") ?? "[]"));
    expect(stored[0].url).toBe(panel.url);
  });

  test.each([
    ["a wrong key", "normal", "cv_wrong", "密钥不正确"],
    ["a non-Corvane answer", "not-corvane", KEY, "该地址不是 Corvane 服务端"],
    ["an HTML 502", "html502", KEY, "服务端返回 HTTP 502"],
  ] as const)("%s shows its message and saves nothing", async (_n, mode, key, message) => {
    panel.setMode(mode);
    await open(pages.url, "/connect");
    await connectByCode(encodeConnectionCode({ u: panel.url, t: key }));
    await expect.poll(() => errorLine(message).count()).toBe(1);
    await expect.poll(() => new URL(page.url()).pathname).toBe("/connect");
    await expect.poll(() => page.evaluate(() => localStorage.getItem("cv.connections"))).toBeNull();
  });

  test("a malformed code shows the format message", async () => {
    await open(pages.url, "/connect");
    await connectByCode("cv1:not*base64");
    await expect.poll(() => errorLine("连接码格式不对：应以 cv1: 开头，可在服务器上执行 corvane info 查看").count()).toBe(1);
  });
});

describe("sign-in link", () => {
  test("a valid ticket lands on / and leaves no trace in address or history", async () => {
    const ticket = panel.issueTicket();
    page = await newPage(browser, { baseURL: panel.url });
    await page.goto("/connect#login=" + ticket);
    await page.waitForURL(panel.url + "/");
    await expect.poll(() => indicator().textContent(), { timeout: 15_000 }).toBe("香港运维机");
    expect(panel.ticketUsed(ticket)).toBe(true);
    await expect.poll(() => page.evaluate(() => history.length)).toBe(2);
    const conn = await page.evaluate(() => JSON.parse(localStorage.getItem("cv.connections") ?? "[]")[0]);
    expect(conn).toMatchObject({ url: panel.url, name: "香港运维机", token: expect.stringMatching(/^cv_web_/) });
    expect(conn.expiresAt).toBeGreaterThan(Date.now() / 1000);

    await page.goBack();
    await expect.poll(() => page.url()).not.toContain(ticket);
    await page.goForward();
    await expect.poll(() => page.url()).toBe(panel.url + "/");
  });

  test.each([
    ["47 digits", () => panel.issueTicket().slice(1)],
    ["upper-case hex", () => panel.issueTicket().toUpperCase()],
    ["an unknown ticket", () => "ab".repeat(24)],
  ])("%s ends on /connect?login=failed with its message", async (_n, ticket) => {
    const t = ticket();
    page = await newPage(browser, { baseURL: panel.url });
    await page.goto("/connect#login=" + t);
    await page.waitForURL(panel.url + "/connect?login=failed");
    await expect.poll(() => errorLine(LOGIN_FAILED).count()).toBe(1);
    expect(page.url()).not.toContain(t);
    await expect.poll(() => page.evaluate(() => localStorage.getItem("cv.active"))).toBeNull();
  });

  test("a used ticket fails the second time", async () => {
    const ticket = panel.issueTicket();
    page = await newPage(browser, { baseURL: panel.url });
    await page.goto("/connect#login=" + ticket);
    await page.waitForURL(panel.url + "/");
    await page.evaluate(() => localStorage.clear());
    await page.goto("/connect#login=" + ticket);
    await page.waitForURL(panel.url + "/connect?login=failed");
  });
});

describe("live stream", () => {
  test("the indicator turns to 正在重连 when the stream is cut and back when it returns", async () => {
    await open(pages.url, "/connect");
    await connectByCode(encodeConnectionCode({ u: panel.url, t: KEY }));
    await page.waitForURL(pages.url + "/");
    await expect.poll(() => indicator().textContent(), { timeout: 15_000 }).toBe("香港运维机");
    panel.cutStream();
    await expect.poll(() => indicator().textContent(), { timeout: 15_000 }).toBe("正在重连");
    await screenshot(page, "foundation-reconnecting");
    panel.restoreStream();
    await expect.poll(() => indicator().textContent(), { timeout: 30_000 }).toBe("香港运维机");
  });

  test("the first firing of an alert shows its notice, a repeat does not", async () => {
    await open(pages.url, "/connect");
    await connectByCode(encodeConnectionCode({ u: panel.url, t: KEY }));
    await page.waitForURL(pages.url + "/");
    await expect.poll(() => indicator().textContent(), { timeout: 15_000 }).toBe("香港运维机");
    panel.push({ type: "alert", data: { status: "firing", count: 2, title: "旧告警" } });
    panel.push({ type: "alert", data: { status: "firing", count: 1, title: "CPU 持续过高" } });
    await expect.poll(() => page.getByText("告警：CPU 持续过高").count()).toBe(1);
    await expect.poll(() => page.getByText("告警：旧告警").count()).toBe(0);
  });

  test("once the user allows it, a first firing alert becomes a browser notification, once a minute", async () => {
    await open(pages.url, "/connect");
    await page.context().grantPermissions(["notifications"], { origin: pages.url });
    // Records what the page shows through the Notification API.
    await page.addInitScript(() => {
      const Real = window.Notification;
      const shown: [string, string | undefined][] = [];
      (window as unknown as { shown: typeof shown }).shown = shown;
      class Recorded extends Real {
        constructor(title: string, options?: NotificationOptions) {
          shown.push([title, options?.body]);
          super(title, options);
        }
      }
      window.Notification = Recorded;
    });
    await page.reload();
    await connectByCode(encodeConnectionCode({ u: panel.url, t: KEY }));
    await page.waitForURL(pages.url + "/");
    await page.getByRole("link", { name: "设置" }).first().click();
    const on = page.getByRole("checkbox", { name: "桌面通知" });
    const background = page.getByRole("checkbox", { name: "仅在窗口不在前台时通知" });
    await expect.poll(() => on.isChecked()).toBe(false); // off until the user turns it on in a browser
    await on.check();
    await background.uncheck(); // this page keeps the focus
    await screenshot(page, "settings-notifications");
    await expect.poll(() => indicator().textContent(), { timeout: 15_000 }).toBe("香港运维机");

    const shown = () => page.evaluate(() => (window as unknown as { shown: unknown[] }).shown);
    panel.push({ type: "alert", data: { id: "a1", status: "firing", count: 1, title: "CPU 持续过高" } });
    panel.push({ type: "alert", data: { id: "a1", status: "firing", count: 1, title: "CPU 持续过高" } });
    panel.push({ type: "alert", data: { id: "a2", status: "firing", count: 1, title: "磁盘将满" } });
    await expect.poll(shown).toEqual([
      ["Corvane", "告警：CPU 持续过高"],
      ["Corvane", "告警：磁盘将满"],
    ]);
    await page.setViewportSize({ width: 390, height: 844 });
    await on.scrollIntoViewIfNeeded();
    await screenshot(page, "settings-notifications-narrow");
  });
});

describe("routes without a connection", () => {
  test.each(["/", "/projects", "/projects/prj_1/board", "/servers/srv_1", "/settings", "/health", "/no-such-page"])(
    "%s leads to /connect",
    async (path) => {
      await open(pages.url, path);
      await page.waitForURL(pages.url + "/connect");
      await expect.poll(() => page.getByText("连接你的 Corvane").count()).toBe(1);
    },
  );

  test("an expired active connection counts as none", async () => {
    page = await newPage(browser, { baseURL: pages.url });
    await page.addInitScript((url) => {
      localStorage.setItem("cv.connections", JSON.stringify([{ id: "old00001", name: "旧", url, token: "t", expiresAt: 1000, kind: "server" }]));
      localStorage.setItem("cv.active", "old00001");
    }, panel.url);
    await page.goto("/projects");
    await page.waitForURL(pages.url + "/connect");
  });

  test("?demo opens the demo connection", async () => {
    await open(pages.url, "/?demo");
    await expect.poll(() => indicator().textContent()).toBe("演示模式");
  });

  test("/status stays", async () => {
    await open(pages.url, "/status#tok");
    await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
    await page.waitForTimeout(300);
    expect(new URL(page.url()).pathname).toBe("/status");
  });
});

test("the theme survives a reload", async () => {
  await open(pages.url, "/connect");
  // React's screen, not the copy drawn in the document ahead of it.
  await page.locator(".cv-connect-page:not([inert]) form.cv-cf").waitFor();
  const html = page.locator("html");
  const toDark = page.getByRole("button", { name: "切换到深色模式" });
  if ((await toDark.count()) === 0) await page.getByRole("button", { name: "切换到亮色模式" }).click();
  await page.getByRole("button", { name: "切换到深色模式" }).click();
  await expect.poll(() => html.getAttribute("data-theme")).toBe("dark");
  await page.reload();
  await expect.poll(() => html.getAttribute("data-theme")).toBe("dark");
  await expect.poll(() => page.getByRole("button", { name: "切换到亮色模式" }).count()).toBe(1);
  await screenshot(page, "foundation-connect-dark");
});
