// The settings screen in headless Chromium: notification channels, the model key, the server
// upgrade and the connection key, on the demo connection and against the stand-in server.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { demoBackend } from "./standin/demo-backend";
import { startStandin, type Standin } from "./standin/server";

const KEY = "cv_e2e_settings_key_0123";
const CONN_ID = "sett0001";

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let page: GuardedPage | undefined;

// What the fallback saw and answered beyond the demo data.
let rotation: "ok" | "fail" = "ok";
let revoked: string | null = null;
const bodies: { method: string; path: string; body: unknown }[] = [];

async function webToken(): Promise<string> {
  // The stand-in accepts keys it issued through sign-in links, so a rotated key is one of those.
  const res = await fetch(panel.url + "/api/login/exchange", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ ticket: panel.issueTicket() }),
  });
  return ((await res.json()) as { token: string }).token;
}

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  panel = await startStandin({ name: "设置测试机", key: KEY });
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await panel?.close();
});
afterEach(async () => {
  await page?.context().close();
  page = undefined;
});

// A server upgrade that downloads for 2 s, is away while restarting for 2 s, then runs 1.0.0.
let upgradeStarted: number | null = null;
function upgradeAnswer(method: string, path: string) {
  if (method === "POST") upgradeStarted ??= Date.now();
  const elapsed = upgradeStarted === null ? -1 : Date.now() - upgradeStarted;
  if (elapsed < 0) return { status: 200, body: { current: "0.9.0", latest: "1.0.0", available: true, phase: "idle", checked: path.includes("check=1") } };
  if (elapsed < 2000) return { status: 200, body: { current: "0.9.0", latest: "1.0.0", target: "1.0.0", phase: "downloading", message: "正在下载 1.0.0…" } };
  if (elapsed < 4000) return { status: 503, body: { error: "服务重启中" } };
  return { status: 200, body: { current: "1.0.0", latest: "1.0.0", target: "1.0.0", phase: "done", message: "已升级到 1.0.0" } };
}

function freshBackend() {
  const backend = demoBackend();
  upgradeStarted = null;
  rotation = "ok";
  revoked = null;
  bodies.length = 0;
  panel.setFallback(async (method, path, body, headers) => {
    bodies.push({ method, path, body });
    if (revoked && headers.authorization === "Bearer " + revoked) return { status: 401, body: { error: "密钥无效" } };
    if (method === "POST" && path === "/api/settings/rotate-token") {
      if (rotation === "fail") return { status: 500, body: { error: "生成密钥失败" } };
      revoked = KEY;
      return { status: 200, body: { token: await webToken() } };
    }
    if (path.startsWith("/api/update")) return upgradeAnswer(method, path);
    // A real server sends the test notice; the demo data would only say it is a demo.
    if (method === "POST" && /^\/api\/channels\/[^/]+\/test$/.test(path)) return { status: 200, body: { sent: true } };
    return backend.handler(method, path, body, headers);
  });
}

async function openServer(path: string) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.addInitScript(
    ({ url, key, id }) => {
      if (localStorage.getItem("cv.connections")) return;
      localStorage.setItem("cv.connections", JSON.stringify([{ id, name: "设置测试机", url, token: key, kind: "server" }]));
      localStorage.setItem("cv.active", id);
    },
    { url: panel.url, key: KEY, id: CONN_ID },
  );
  await page.goto(path);
  return page;
}

async function openDemo(path: string, opts: { viewport?: { width: number; height: number }; theme?: string } = {}) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize(opts.viewport ?? { width: 1280, height: 800 });
  await page.addInitScript((theme) => {
    localStorage.setItem("cv.active", "demo");
    if (theme) localStorage.setItem("cv.theme", theme);
  }, opts.theme ?? "");
  await page.goto(path);
  return page;
}

// Dialogs are fixed to the viewport, so they are shot without the full page behind them.
async function viewportShot(name: string) {
  const dir = path.resolve(process.env.CORVANE_TEST_RESULTS ?? path.join(path.dirname(fileURLToPath(import.meta.url)), "../test-results"));
  mkdirSync(dir, { recursive: true });
  await page!.screenshot({ path: path.join(dir, name + ".png") });
}

const panelOf = (title: string) => page!.locator("section.cv-set-panel", { has: page!.getByRole("heading", { name: title, exact: true }) });
const notice = (text: string) => page!.locator(".cv-notice", { hasText: text });
const channelRow = (name: string) => page!.locator("li.cv-channel-row", { hasText: name });

/** Every text the page can still reach: storage, the document with its field values. */
async function pageTexts(): Promise<string> {
  return page!.evaluate(() => {
    const dump = (s: Storage) => Array.from({ length: s.length }, (_, i) => s.key(i) + "=" + s.getItem(s.key(i)!)).join("\n");
    const values = Array.from(document.querySelectorAll("input, textarea"), (el) => (el as HTMLInputElement).value).join("\n");
    return [dump(localStorage), dump(sessionStorage), document.documentElement.outerHTML, values].join("\n");
  });
}

describe("settings on the demo connection", () => {
  test("panels in order, channels listed, model and engine state shown", async () => {
    await openDemo("/settings");
    await channelRow("我的 iPhone").waitFor();
    // A browser offers desktop notifications too (off until allowed); zoom and client updates are the desktop's.
    await expect.poll(() => page!.locator("section.cv-set-panel h2, section.cv-host-panel h2").allTextContents()).toEqual(["通知提醒", "服务端升级", "看板组件", "模型", "Agent 引擎", "通知渠道", "通用", "连接"]);
    await expect.poll(() => channelRow("我的 iPhone").locator(".cv-channel-meta").textContent()).toMatch(/^Bark（iOS 推送） · 警告及以上( · 上次推送 .+)?$/);
    await expect.poll(() => channelRow("运维飞书群").locator(".cv-channel-meta").textContent()).toMatch(/^飞书机器人 · 仅严重( · 上次推送 .+)?$/);
    await expect.poll(() => panelOf("模型").getByLabel("接口地址").inputValue()).not.toBe("");
    await expect.poll(() => panelOf("模型").getByLabel("API Key").getAttribute("placeholder")).toBe("••••••••");
    await panelOf("Agent 引擎").getByText("oh-my-pi 已安装").waitFor();
    await expect.poll(() => panelOf("连接").getByText("演示数据（浏览器内）").count()).toBe(1);
    await expect.poll(() => panelOf("连接").getByRole("button", { name: "重新生成连接密钥" }).count()).toBe(0);
    await expect.poll(() => panelOf("服务端升级").getByText("演示，不更新真实服务器").count()).toBe(1);
  });

  test("inside the desktop client the zoom, client update and notification panels lead", async () => {
    page = await newPage(browser, { baseURL: pages.url });
    await page.addInitScript(() => {
      localStorage.setItem("cv.active", "demo");
      (window as unknown as { corvane: unknown }).corvane = { call: () => Promise.resolve({ phase: "current" }) };
    });
    await page.goto("/settings");
    await channelRow("我的 iPhone").waitFor();
    await expect.poll(() => page!.locator("section.cv-set-panel h2, section.cv-host-panel h2").allTextContents()).toEqual(["界面缩放", "客户端更新", "通知提醒", "服务端升级", "看板组件", "模型", "Agent 引擎", "通知渠道", "通用", "连接"]);
    await screenshot(page, "settings-desktop-client");
  });

  test("a channel is created, tested and deleted", async () => {
    await openDemo("/settings");
    await channelRow("我的 iPhone").waitFor();
    await page!.getByRole("button", { name: "添加渠道" }).click();
    const editor = page!.getByRole("dialog", { name: "添加通知渠道" });
    await editor.getByLabel("类型").selectOption("ntfy");
    await editor.getByLabel("名称").fill("值班 ntfy");
    await editor.getByLabel("Topic").fill("corvane-oncall");
    await editor.getByRole("button", { name: "保存渠道" }).click();
    await notice("已保存通知渠道").waitFor();
    await channelRow("值班 ntfy").waitFor();
    await expect.poll(() => channelRow("值班 ntfy").locator(".cv-channel-meta").textContent()).toBe("ntfy · 警告及以上");

    await channelRow("值班 ntfy").getByRole("button", { name: "测试" }).click();
    await page!.getByRole("dialog").getByText("向「值班 ntfy」发送一条真实测试通知？即使渠道关闭也会发送，可能产生费用。").waitFor();
    await page!.getByRole("dialog").getByRole("button", { name: "发送" }).click();
    await notice("演示模式不执行脚本，也不会发出通知").waitFor();

    await channelRow("值班 ntfy").getByRole("button", { name: "删除" }).click();
    await page!.getByRole("dialog").getByText("删除渠道「值班 ntfy」？").waitFor();
    await page!.getByRole("dialog").getByRole("button", { name: "删除" }).click();
    await expect.poll(() => channelRow("值班 ntfy").count()).toBe(0);
  });

  test("the server upgrade runs through its phases", async () => {
    await openDemo("/settings");
    const up = panelOf("服务端升级");
    await up.getByRole("button", { name: "一键升级" }).click();
    await up.getByText("正在下载安装包…").waitFor();
    await expect.poll(() => page!.evaluate(() => sessionStorage.getItem("cv.upgrade.demo"))).toBe("demo.2");
    await up.getByText("演示升级已完成").waitFor({ timeout: 15_000 });
    await up.getByRole("button", { name: "刷新客户端" }).waitFor();
    await expect.poll(() => page!.evaluate(() => sessionStorage.getItem("cv.upgrade.demo"))).toBeNull();
  });

  test.each([
    ["light", 1280, 800],
    ["dark", 1280, 800],
    ["light", 390, 844],
    ["dark", 390, 844],
  ])("screenshot in the %s theme at %i px", async (theme, width, height) => {
    await openDemo("/settings", { theme, viewport: { width, height } });
    await channelRow("我的 iPhone").waitFor();
    await panelOf("Agent 引擎").getByText("oh-my-pi 已安装").waitFor();
    await page!.evaluate(() => document.fonts.ready);
    await expect.poll(() => page!.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
    await screenshot(page!, `settings-${theme}-${width}`);
    await page!.getByRole("button", { name: "添加渠道" }).click();
    await page!.getByRole("dialog", { name: "添加通知渠道" }).getByRole("button", { name: "添加私密字段" }).click();
    await viewportShot(`settings-channel-editor-${theme}-${width}`);
  });
});

describe("settings against a server", () => {
  test("a channel is created, tested for real and deleted", async () => {
    freshBackend();
    await openServer("/settings");
    await channelRow("运维飞书群").waitFor();
    await page!.getByRole("button", { name: "添加渠道" }).click();
    const editor = page!.getByRole("dialog", { name: "添加通知渠道" });
    await editor.getByLabel("类型").selectOption("webhook");
    await editor.getByLabel("URL", { exact: true }).fill("https://hooks.example.com/corvane");
    await editor.getByRole("button", { name: "保存渠道" }).click();
    await channelRow("通用 Webhook").waitFor();
    expect(bodies.find((b) => b.method === "POST" && b.path === "/api/channels")?.body).toEqual({
      type: "webhook",
      name: "通用 Webhook",
      projectId: "",
      config: { url: "https://hooks.example.com/corvane", authorization: "" },
      minSeverity: "warning",
    });

    await channelRow("通用 Webhook").getByRole("button", { name: "测试" }).click();
    await page!.getByRole("dialog").getByRole("button", { name: "发送" }).click();
    await notice("服务商已受理测试请求").waitFor();
    expect(bodies.filter((b) => /\/test$/.test(b.path))).toHaveLength(1);

    await channelRow("通用 Webhook").getByRole("switch", { name: "启用" }).click();
    await expect.poll(() => bodies.some((b) => b.method === "PATCH" && (b.body as { enabled?: boolean })?.enabled === false)).toBe(true);

    await channelRow("通用 Webhook").getByRole("button", { name: "删除" }).click();
    await page!.getByRole("dialog").getByRole("button", { name: "删除" }).click();
    await expect.poll(() => channelRow("通用 Webhook").count()).toBe(0);
  });

  test("typed secrets are sent once and kept nowhere in the page", async () => {
    freshBackend();
    const SECRET = "tok-SECRET-4242";
    const MODEL_KEY = "sk-SECRET-7777";
    const answers: string[] = [];
    await openServer("/settings");
    page!.on("response", async (res) => {
      if (new URL(res.url()).pathname.startsWith("/api/") && res.request().method() === "GET") {
        answers.push(await res.text().catch(() => ""));
      }
    });
    await channelRow("运维飞书群").waitFor();

    await page!.getByRole("button", { name: "添加渠道" }).click();
    const editor = page!.getByRole("dialog", { name: "添加通知渠道" });
    await editor.getByLabel("名称").fill("短信网关");
    await editor.getByPlaceholder("https://notify.example.com/api/send").fill("https://sms.example.com/send");
    await editor.getByRole("button", { name: "添加私密字段" }).click();
    await editor.getByLabel("字段名").fill("token");
    await editor.getByLabel("私密值").fill(SECRET);
    await editor.getByRole("button", { name: "保存渠道" }).click();
    await notice("已保存，渠道暂未启用").waitFor();
    await channelRow("短信网关").waitFor();

    const model = panelOf("模型");
    await model.getByLabel("API Key").fill(MODEL_KEY);
    await model.getByRole("button", { name: "保存模型配置" }).click();
    await notice("模型配置已保存，下一条消息起生效").waitFor();
    await expect.poll(() => model.getByLabel("API Key").inputValue()).toBe("");

    // Sent exactly once each, in the save requests.
    const sent = bodies.filter((b) => JSON.stringify(b.body ?? "").includes(SECRET));
    expect(sent.map((b) => b.method + " " + b.path)).toEqual(["POST /api/channels"]);
    expect(bodies.filter((b) => JSON.stringify(b.body ?? "").includes(MODEL_KEY)).map((b) => b.method + " " + b.path)).toEqual([
      "PATCH /api/settings",
    ]);

    // Editing the channel again shows the secret only as bound.
    await channelRow("短信网关").getByRole("button", { name: "编辑" }).click();
    const again = page!.getByRole("dialog", { name: "编辑通知渠道" });
    await expect.poll(() => again.getByLabel("私密值").inputValue()).toBe("");
    await expect.poll(() => again.getByLabel("私密值").getAttribute("placeholder")).toBe("已绑定，留空保留");
    await expect.poll(() => again.getByPlaceholder("https://notify.example.com/api/send").getAttribute("readonly")).not.toBeNull();
    await again.getByRole("button", { name: "取消" }).click();

    await page!.reload();
    await channelRow("短信网关").waitFor();
    const texts = await pageTexts();
    expect(texts).not.toContain(SECRET);
    expect(texts).not.toContain(MODEL_KEY);
    expect(answers.length).toBeGreaterThan(0);
    expect(answers.filter((a) => a.includes(SECRET) || a.includes(MODEL_KEY))).toEqual([]);
  });

  test("key rotation keeps the connection working under the new key", async () => {
    freshBackend();
    await openServer("/settings");
    const conn = panelOf("连接");
    await conn.getByText(panel.url).waitFor();
    await conn.getByRole("button", { name: "重新生成连接密钥" }).click();
    await page!.getByRole("dialog").getByText("生成新连接密钥后，其他设备需要重新连接，所有外置 Agent 密钥将同时撤销。继续？").waitFor();
    await page!.getByRole("dialog").getByRole("button", { name: "继续" }).click();
    await notice("密钥已更新，本设备已自动切换").waitFor();

    const stored = await page!.evaluate(() => ({
      list: JSON.parse(localStorage.getItem("cv.connections") ?? "[]"),
      active: localStorage.getItem("cv.active"),
    }));
    expect(stored.active).toBe(CONN_ID);
    expect(stored.list).toHaveLength(1);
    expect(stored.list[0]).toMatchObject({ id: CONN_ID, url: panel.url, name: "设置测试机", kind: "server" });
    const token: string = stored.list[0].token;
    expect(token).toMatch(/^cv_web_/);

    // The old key is refused from now on; the page goes on with the new one.
    const before = panel.requests.length;
    await page!.reload();
    await channelRow("运维飞书群").waitFor();
    await panelOf("模型").getByLabel("接口地址").waitFor();
    const later = panel.requests.slice(before).filter((r) => r.path !== "/api/stream");
    expect(later.length).toBeGreaterThan(0);
    expect(later.every((r) => r.authorization === "Bearer " + token)).toBe(true);
    await expect.poll(() => page!.locator(".cv-error-line").count()).toBe(0);
  });

  test("a failed rotation keeps the old key", async () => {
    freshBackend();
    rotation = "fail";
    await openServer("/settings");
    await panelOf("连接").getByRole("button", { name: "重新生成连接密钥" }).click();
    await page!.getByRole("dialog").getByRole("button", { name: "继续" }).click();
    await page!.locator(".cv-notice[data-kind='error']", { hasText: "生成密钥失败" }).waitFor();
    const list = await page!.evaluate(() => JSON.parse(localStorage.getItem("cv.connections") ?? "[]"));
    expect(list).toEqual([{ id: CONN_ID, name: "设置测试机", url: panel.url, token: KEY, kind: "server" }]);
    await page!.reload();
    await channelRow("运维飞书群").waitFor();
  });

  test("an upgrade is followed across a reload and through the restart", async () => {
    freshBackend();
    const start = panel.requests.length;
    await openServer("/settings");
    const up = () => panelOf("服务端升级");
    await up().getByRole("button", { name: "一键升级" }).click();
    await up().getByText("正在下载 1.0.0…").waitFor();
    await expect.poll(() => page!.evaluate((k) => sessionStorage.getItem(k), "cv.upgrade." + CONN_ID)).toBe("1.0.0");
    await page!.reload();
    await up().locator(".cv-set-busy").waitFor();
    await up().getByText("等待服务重新连接…").waitFor({ timeout: 10_000 });
    await up().getByText("已升级到 1.0.0").waitFor({ timeout: 10_000 });
    await up().getByRole("button", { name: "刷新客户端" }).waitFor();
    await expect.poll(() => page!.evaluate((k) => sessionStorage.getItem(k), "cv.upgrade." + CONN_ID)).toBeNull();
    // While following, the status is read without asking for a fresh check.
    const reads = panel.requests.slice(start).filter((r) => r.method === "GET" && r.path.startsWith("/api/update"));
    expect(reads[0].path).toBe("/api/update?check=1");
    expect(reads.slice(1).every((r) => r.path === "/api/update")).toBe(true);
  });

  test("switch / disconnect leaves for the connect screen", async () => {
    freshBackend();
    await openServer("/settings");
    await panelOf("连接").getByRole("button", { name: "切换 / 断开" }).click();
    await page!.waitForURL(pages.url + "/connect");
    await expect.poll(() => page!.evaluate(() => localStorage.getItem("cv.active"))).toBeNull();
  });
});
