// Working through many records at once in headless Chromium: choosing and changing alerts in bulk,
// filters that live in the address, the server list's search, the add dialog's port rule, the
// stacked notices, and the agent chat's Markdown copy and Escape.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { demoBackend, type DemoBackend } from "./standin/demo-backend";
import { startStandin, type Standin } from "./standin/server";

const KEY = "cv_e2e_bulk_key_0123";
/** Both themes at a phone's and a desktop's width. */
const SHOTS = [
  ["light", 1360],
  ["dark", 1360],
  ["light", 390],
  ["dark", 390],
] as const;

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let backend: DemoBackend;
let page: GuardedPage;

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  panel = await startStandin({ name: "批量测试机", key: KEY });
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await panel?.close();
});
afterEach(async () => {
  await page?.context().close();
  panel.clearFaults();
});

type AlertRecord = DemoBackend["service"]["world"]["records"]["alerts"][number];

/** The demo data behind the stand-in, where acknowledging and closing change alerts as a server would. */
function serverData(extra: Partial<AlertRecord>[] = []) {
  backend = demoBackend();
  const alerts = backend.service.world.records.alerts;
  const now = new Date().toISOString();
  for (const a of extra) alerts.unshift({ source: "", count: 1, createdAt: now, updatedAt: now, status: "firing", ...a } as AlertRecord);
  panel.setFallback(async (method, path, body, headers) => {
    const m = /^\/api\/alerts\/([^/?]+)\/(ack|resolve)$/.exec(path);
    if (method === "POST" && m) {
      const alert = alerts.find((a) => a.id === m[1]);
      if (!alert) return { status: 404, body: { error: "告警不存在" } };
      alert.status = m[2] === "ack" ? "acked" : "resolved";
      return { status: 200, body: { ok: true } };
    }
    return backend.handler(method, path, body, headers);
  });
}

async function open(path: string, opts: { server?: boolean; theme?: string; width?: number } = {}) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize({ width: opts.width ?? 1360, height: opts.width === 390 ? 844 : 860 });
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: pages.url });
  const storage: Record<string, string> = { "cv.theme": opts.theme ?? "light" };
  if (opts.server) {
    storage["cv.connections"] = JSON.stringify([{ id: "bulk0001", name: "批量测试机", url: panel.url, token: KEY, kind: "server" }]);
    storage["cv.active"] = "bulk0001";
  } else storage["cv.active"] = "demo";
  await page.addInitScript((items: Record<string, string>) => {
    if (sessionStorage.getItem("e2e.seeded")) return;
    sessionStorage.setItem("e2e.seeded", "1");
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  await page.goto(path);
  return page;
}

const rows = () => page.locator("li.cv-alert-row");
const row = (title: string) => page.locator("li.cv-alert-row", { hasText: title });
const titles = () => page.locator("li.cv-alert-row .cv-alert-title").allTextContents();
const address = () => {
  const u = new URL(page.url());
  return u.pathname + u.search;
};
const posts = () => panel.requests.filter((r) => r.method === "POST" && r.path.startsWith("/api/alerts/")).map((r) => r.path);

const EXTRA: Partial<AlertRecord>[] = [
  { id: "alt_b1", projectId: "prj_lingxi", severity: "warning", title: "写作接口 P95 偏高", message: "p95 = 2.4 s" },
  { id: "alt_b2", projectId: "prj_beidou", severity: "info", title: "证书 21 天后过期", message: "api.example.com" },
];

describe("alert centre", () => {
  test("bulk 确认 and 关闭 send one request per alert and sum up, naming the one that failed", async () => {
    serverData(EXTRA);
    await open("/alerts", { server: true });
    await expect.poll(() => rows().count()).toBe(4);
    panel.fault("POST", "/api/alerts/alt_2/ack", { kind: "status", status: 500, after: 0 });
    const before = posts().length;

    await page.getByRole("checkbox", { name: "全选" }).check();
    await page.getByText("已选 4 条").waitFor();
    await page.getByRole("button", { name: "确认所选" }).click();
    const notice = page.locator(".cv-notice[data-kind='error']", { hasText: "已确认 3 条" });
    await notice.waitFor();
    await expect.poll(() => notice.textContent()).toBe("已确认 3 条，1 条失败：「sh-core-2 磁盘偏高」：服务端出错了");
    // The full text is the tooltip of the one-line notice.
    await expect.poll(() => notice.locator(".cv-notice-text").getAttribute("title")).toBe("已确认 3 条，1 条失败：「sh-core-2 磁盘偏高」：服务端出错了");
    await expect.poll(() => posts().slice(before).sort()).toEqual(
      ["/api/alerts/alt_1/ack", "/api/alerts/alt_2/ack", "/api/alerts/alt_b1/ack", "/api/alerts/alt_b2/ack"].sort(),
    );
    // Only the failed alert stays chosen, so it can be tried again.
    await page.getByText("已选 1 条").waitFor();
    await expect.poll(() => row("sh-core-2 磁盘偏高").getByRole("checkbox").isChecked()).toBe(true);
    await expect.poll(() => row("写作接口 P95 偏高").getByText("已确认").count()).toBe(1);
    await screenshot(page, "bulk-alerts-after-failure");

    // 关闭所选 on two chosen rows closes both.
    panel.clearFaults();
    await row("写作接口 P95 偏高").getByRole("checkbox").check();
    await page.getByText("已选 2 条").waitFor();
    await page.getByRole("button", { name: "关闭所选" }).click();
    await page.locator(".cv-notice[data-kind='info']", { hasText: "已关闭 2 条" }).waitFor();
    await expect.poll(titles).toEqual(["证书 21 天后过期", "任务失败：用户画像刷新"]);
    await expect.poll(() => page.getByRole("checkbox", { name: "全选" }).isChecked()).toBe(false);
  });

  test("project, severity and search sit in the address, and a link with them opens filtered", async () => {
    serverData(EXTRA);
    await open("/alerts", { server: true });
    await expect.poll(() => rows().count()).toBe(4);
    await page.getByRole("combobox", { name: "项目" }).selectOption("prj_beidou");
    await expect.poll(titles).toEqual(["证书 21 天后过期", "sh-core-2 磁盘偏高"]);
    await page.getByRole("combobox", { name: "级别" }).selectOption({ label: "警告" });
    await expect.poll(titles).toEqual(["sh-core-2 磁盘偏高"]);
    await expect.poll(address).toBe("/alerts?project=prj_beidou&severity=warning");
    await page.getByRole("tab", { name: "全部" }).click();
    await page.getByRole("combobox", { name: "项目" }).selectOption("");
    await page.getByRole("searchbox", { name: "搜索告警" }).fill("TIMEOUT");
    await expect.poll(titles).toEqual([]);
    await page.getByRole("combobox", { name: "级别" }).selectOption("");
    await expect.poll(titles).toEqual(["跳转在线 异常"]);
    await expect.poll(address).toBe("/alerts?tab=all&q=TIMEOUT");

    // The same address in a fresh page shows the same filtered list; nothing matching says so.
    const link = page.url();
    await page.context().close();
    await open("/alerts?severity=critical&q=%E7%94%A8%E6%88%B7%E7%94%BB%E5%83%8F", { server: true });
    await expect.poll(titles).toEqual(["任务失败：用户画像刷新"]);
    await expect.poll(() => page.getByRole("searchbox", { name: "搜索告警" }).inputValue()).toBe("用户画像");
    await page.goto(new URL(link).pathname + new URL(link).search);
    await expect.poll(titles).toEqual(["跳转在线 异常"]);
    await page.getByRole("searchbox", { name: "搜索告警" }).fill("没有这条");
    await page.getByText("没有匹配的告警").waitFor();
  });

  test.each(SHOTS)("screenshot with a selection in the %s theme at %i px", async (theme, width) => {
    await open("/alerts?tab=all", { theme, width });
    await expect.poll(() => rows().count()).toBe(3);
    await row("sh-core-2 磁盘偏高").getByRole("checkbox").check();
    await page.getByText("已选 1 条").waitFor();
    await page.evaluate(() => document.fonts.ready);
    await expect.poll(() => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
    await screenshot(page, `bulk-alerts-${theme}-${width}`);
  });
});

describe("project alerts tab", () => {
  test.each([1360, 390])("rows keep their columns whether or not 确认 / 关闭 show (%i px)", async (width) => {
    // One firing, one acknowledged and one resolved alert of the same project.
    serverData([
      { id: "alt_t1", projectId: "prj_beidou", severity: "warning", title: "网关 5xx 偏多", message: "5xx = 3.1%", status: "acked" },
      { id: "alt_t2", projectId: "prj_beidou", severity: "critical", title: "网关探测失败", message: "HTTP 502", status: "resolved" },
    ]);
    await open("/projects/prj_beidou/alerts", { server: true, width });
    const list = page.locator(".cv-project-alerts li.cv-alert-row");
    await expect.poll(() => list.count()).toBe(3);
    const edges = () =>
      list.evaluateAll((els) =>
        els.map((el) => {
          const box = (sel: string) => el.querySelector(sel)!.getBoundingClientRect();
          return { main: Math.round(box(".cv-alert-main").right), pill: Math.round(box(".cv-pill").left), time: Math.round(box(".cv-alert-time").left) };
        }),
      );
    await expect.poll(async () => new Set((await edges()).map((e) => JSON.stringify(e))).size).toBe(1);
    await screenshot(page, `bulk-project-alerts-${width}`);
  });
});

describe("servers list", () => {
  test("search over name, host and tags, a status filter in the address, tags as chips", async () => {
    await open("/servers");
    const tiles = () => page.locator(".cv-srv-tile .cv-srv-tile-name").allTextContents();
    await expect.poll(tiles).toEqual(["本机 (corvane-hk)", "hk-api-1", "sh-core-2"]);
    await expect.poll(() => page.locator(".cv-srv-tile[data-server='srv_hk1'] .cv-srv-tag").allTextContents()).toEqual(["腾讯云", "香港"]);
    const search = page.getByRole("searchbox", { name: "搜索服务器" });
    await search.fill("上海");
    await expect.poll(tiles).toEqual(["sh-core-2"]);
    await search.fill("203.0.113");
    await expect.poll(tiles).toEqual(["hk-api-1"]);
    await search.fill("");
    await page.getByRole("combobox", { name: "服务器状态" }).selectOption({ label: "注意" });
    await expect.poll(tiles).toEqual(["sh-core-2"]);
    await expect.poll(address).toBe("/servers?status=warn");
    await search.fill("hk");
    await page.getByText("没有匹配的服务器").waitFor();
    await page.reload();
    await page.getByText("没有匹配的服务器").waitFor();
    await expect.poll(() => search.inputValue()).toBe("hk");
  });

  test.each([
    ["-5", null],
    ["12345678901234567890", null],
    ["65536", null],
    ["", 22],
    ["ssh", 22],
    ["2222", 2222],
  ])("the add dialog with port %j", async (port, sent) => {
    serverData();
    const bodies: unknown[] = [];
    const handler = backend.handler;
    panel.setFallback(async (method, path, body, headers) => {
      if (method === "POST" && path === "/api/servers") {
        bodies.push(body);
        return { status: 400, body: { error: "SSH 连接失败" } };
      }
      return handler(method, path, body, headers);
    });
    await open("/servers", { server: true });
    await page.getByRole("button", { name: "添加服务器" }).click();
    const dialog = page.getByRole("dialog", { name: "添加服务器" });
    await dialog.getByLabel("IP / 域名").fill("192.0.2.10");
    await dialog.getByLabel("SSH 端口").fill(port);
    await dialog.getByLabel("密码（或私钥口令）").fill("pw");
    await dialog.getByRole("button", { name: "测试连接并保存" }).click();
    if (sent === null) {
      await dialog.getByText("端口应为 1 到 65535 之间的整数").waitFor();
      expect(bodies).toEqual([]);
    } else {
      await dialog.getByText("SSH 连接失败").waitFor();
      expect(bodies).toEqual([expect.objectContaining({ host: "192.0.2.10", port: sent })]);
    }
  });

  test.each(SHOTS)("screenshot of a search in the %s theme at %i px", async (theme, width) => {
    await open("/servers?q=%E4%BA%91", { theme, width });
    await expect.poll(() => page.locator(".cv-srv-tile").count()).toBe(2);
    await page.evaluate(() => document.fonts.ready);
    await expect.poll(() => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
    await screenshot(page, `bulk-servers-${theme}-${width}`);
  });
});

describe("notices", () => {
  test("at most three stack, and an alert notice opens that alert's project alerts tab", async () => {
    serverData();
    await open("/servers", { server: true });
    await page.locator(".cv-srv-tile").first().waitFor();
    await panel.waitForStreams(1);
    const alert = (n: number, projectId = "prj_beidou") =>
      panel.push({ type: "alert", data: { id: "alt_n" + n, projectId, status: "firing", count: 1, title: `第 ${n} 条告警：${"很长的说明".repeat(20)}` } });
    for (const n of [1, 2, 3, 4]) alert(n);
    const notices = page.locator(".cv-notice");
    await expect.poll(() => notices.locator(".cv-notice-text").evaluateAll((els) => els.map((e) => e.textContent!.slice(0, 6)))).toEqual(["告警：第 2", "告警：第 3", "告警：第 4"]);
    // Each notice is one line high, however long its text.
    await expect.poll(() => notices.evaluateAll((els) => els.every((e) => e.getBoundingClientRect().height < 48))).toBe(true);
    await screenshot(page, "bulk-notices-stack");
    await notices.nth(1).locator(".cv-notice-text").click();
    await page.waitForURL(pages.url + "/projects/prj_beidou/alerts");
  });
});

describe("agent chat", () => {
  test("复制为 Markdown copies the whole conversation with one line per tool step", async () => {
    await open("/agent");
    const chat = page.locator(".cv-chat");
    await chat.locator(".cv-step-name").first().waitFor();
    await chat.getByRole("button", { name: "复制为 Markdown" }).click();
    await page.locator(".cv-notice", { hasText: "已复制" }).waitFor();
    const text = await page.evaluate(() => navigator.clipboard.readText());
    expect(text.startsWith("# 检查项目运行状况\n\n## 用户\n\n帮我检查一下所有项目的运行状况\n\n## Agent\n\n")).toBe(true);
    // The answer keeps its Markdown; each step is one line; the thinking stays out.
    expect(text).toContain("4 个项目中 **灵犀写作**");
    expect(text.split("\n").filter((l) => l.startsWith("- "))).toEqual(["- cv_overview · 查看面板状态 · 完成", "- cv_tasks · prj_lingxi · 完成"]);
    expect(text).not.toContain("先读取总控台概况");
  });

  test.each(SHOTS)("chat head with 复制为 Markdown in the %s theme at %i px", async (theme, width) => {
    await open("/agent", { theme, width });
    await page.locator(".cv-chat .cv-step-name").first().waitFor();
    await page.getByRole("button", { name: "复制为 Markdown" }).waitFor();
    await page.evaluate(() => document.fonts.ready);
    await expect.poll(() => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
    await screenshot(page, `bulk-agent-head-${theme}-${width}`);
  });

  test("Escape in the composer stops a running reply; otherwise it still leaves full screen", async () => {
    backend = demoBackend();
    backend.attach(panel);
    await open("/agent", { server: true });
    const chat = page.locator(".cv-chat");
    const composer = chat.getByRole("textbox", { name: "消息" });
    await chat.locator(".cv-step-name").first().waitFor();
    await chat.getByRole("button", { name: "全屏" }).click();
    await chat.getByRole("button", { name: "退出全屏" }).waitFor();
    await composer.fill("扫描本机 Docker");
    await composer.press("Enter");
    await chat.getByRole("button", { name: "停止" }).waitFor();
    const aborts = () => panel.requests.filter((r) => r.method === "POST" && r.path.endsWith("/abort")).length;
    await composer.press("Escape");
    await expect.poll(aborts).toBe(1);
    await chat.getByRole("button", { name: "停止" }).waitFor({ state: "detached" });
    // The stop took the key: the chat is still full screen. With nothing running, Escape leaves it.
    await expect.poll(() => chat.getByRole("button", { name: "退出全屏" }).count()).toBe(1);
    await composer.press("Escape");
    await chat.getByRole("button", { name: "全屏" }).waitFor();
    expect(aborts()).toBe(1);
    panel.setFallback(null);
    panel.setEventSource(null);
  });
});
