// The agent chat in headless Chromium: the drawer, the /agent page and the project tab against the
// demo agent, and hostile Markdown from a server that must render inert.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { startStandin, type Fallback, type Standin } from "./standin/server";
import { demoBackend } from "./standin/demo-backend";

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let page: GuardedPage;

const KEY = "cv_agent_e2e";
const SIZES = { wide: { width: 1440, height: 900 }, narrow: { width: 390, height: 844 } } as const;
type Size = keyof typeof SIZES;
type Theme = "light" | "dark";

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  panel = await startStandin({ key: KEY, name: "演练服务器" });
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await panel?.close();
});
afterEach(async () => {
  await page?.context().close();
});

async function open(path: string, opts: { size?: Size; theme?: Theme; server?: boolean } = {}) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize(SIZES[opts.size ?? "wide"]);
  const storage: Record<string, string> = { "cv.theme": opts.theme ?? "light" };
  if (opts.server) {
    storage["cv.connections"] = JSON.stringify([{ id: "e2e", name: "演练服务器", url: panel.url, token: KEY, kind: "server" }]);
    storage["cv.active"] = "e2e";
  } else storage["cv.active"] = "demo";
  await page.addInitScript((items: Record<string, string>) => {
    if (sessionStorage.getItem("e2e.seeded")) return;
    sessionStorage.setItem("e2e.seeded", "1");
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  await page.goto(path);
  return page;
}

// The drawer is fixed to the window, so it is shot as the window shows it, not as a full page.
async function windowShot(name: string) {
  const dir = path.resolve(process.env.CORVANE_TEST_RESULTS ?? path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "test-results"));
  mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: path.join(dir, name + ".png") });
}

const chat = () => page.locator(".cv-chat");
const composer = () => chat().getByRole("textbox", { name: "消息" });
const noSideways = () => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);

async function openDrawer() {
  await page.locator(".cv-agent-button").click();
  await page.locator(".cv-drawer .cv-chat").waitFor();
}

async function ask(text: string) {
  await composer().fill(text);
  await composer().press("Enter");
}

describe("demo agent", () => {
  test("a question in the drawer shows tool steps and the typed reply", async () => {
    await open("/");
    await openDrawer();
    const drawer = page.locator(".cv-drawer");
    // The newest sample session opens with its steps.
    await drawer.getByRole("heading", { name: "检查项目运行状况" }).waitFor();
    await drawer.locator(".cv-step-name", { hasText: "cv_tasks" }).waitFor();
    await drawer.getByRole("button", { name: "新会话" }).click();
    await expect.poll(() => composer().evaluate((el) => el === document.activeElement)).toBe(true);
    await drawer.getByText("今天想查什么？").waitFor();

    await ask("查看服务器负载");
    const exec = drawer.locator(".cv-step", { hasText: "cv_server_exec" });
    await exec.locator(".cv-step-summary", { hasText: "uptime && free -h" }).waitFor();
    await exec.locator(".cv-step-word", { hasText: "运行中" }).waitFor();
    await drawer.locator(".cv-chat-line", { hasText: "正在处理… · oh-my-pi" }).waitFor();
    await exec.locator(".cv-step-word", { hasText: "完成" }).waitFor();
    // The command's output previews its last lines.
    await expect.poll(() => exec.locator(".cv-step-preview").textContent()).toContain("Swap:");
    await drawer.locator(".cv-msg-assistant", { hasText: "查询完成。当前使用演示数据。" }).waitFor();
    await drawer.locator(".cv-msg-actions", { hasText: "复制回复" }).waitFor();
    await drawer.locator(".cv-chat-line", { hasText: "全局会话 · oh-my-pi" }).waitFor();
    // 复制回复 copies the answer's text; 重新编辑 puts the prompt back in the composer and sends nothing.
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: pages.url });
    await drawer.locator(".cv-msg-assistant").last().getByRole("button", { name: "复制回复" }).click();
    await page.locator(".cv-notice", { hasText: "已复制" }).waitFor();
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe("查询完成。当前使用演示数据。");
    await drawer.locator(".cv-msg-user").getByRole("button", { name: "重新编辑" }).click();
    await expect.poll(() => composer().inputValue()).toBe("查看服务器负载");
    await expect.poll(() => composer().evaluate((el) => el === document.activeElement)).toBe(true);
    await expect.poll(() => drawer.locator(".cv-msg-user").count()).toBe(1);
    await composer().fill("");
    // The new session is titled by its prompt and listed first.
    await drawer.getByRole("button", { name: "历史" }).click();
    await expect.poll(() => drawer.locator(".cv-chat-entry-title").first().textContent()).toBe("查看服务器负载");
    await windowShot("agent-drawer-run");

    // Unfolding shows the command and its whole output.
    await drawer.locator(".cv-chat-history-scrim").click({ position: { x: 370, y: 300 } });
    await exec.locator(".cv-step-row").click();
    await exec.getByText("参数", { exact: true }).waitFor();
    await expect.poll(async () => JSON.parse((await exec.locator(".cv-step-pre").first().textContent()) ?? "")).toEqual({ server_id: "local", command: "uptime && free -h" });
    await exec.getByText("输出", { exact: true }).waitFor();

    // Any route change closes the drawer: here the model link under the composer.
    await drawer.getByRole("link", { name: "demo-chat" }).click();
    await page.locator(".cv-drawer").waitFor({ state: "detached" });
    await expect.poll(() => new URL(page.url()).pathname).toBe("/settings");
  });

  test("in the desktop window a run that finishes raises one notification through the host", async () => {
    page = await newPage(browser, { baseURL: pages.url });
    await page.addInitScript(() => {
      localStorage.setItem("cv.active", "demo");
      localStorage.setItem("cv.notify.background", "off"); // this page keeps the focus
      const calls: unknown[][] = [];
      (window as unknown as { calls: unknown[][] }).calls = calls;
      (window as unknown as { corvane: unknown }).corvane = {
        call: (name: string, ...args: unknown[]) => {
          calls.push([name, ...args]);
          return Promise.resolve(name === "Client.Update" ? { phase: "current" } : null);
        },
      };
    });
    await page.goto("/agent");
    await chat().getByRole("heading", { name: "检查项目运行状况" }).waitFor();
    await chat().getByRole("button", { name: "新会话" }).first().click();
    await chat().getByText("今天想查什么？").waitFor();
    await ask("查看服务器负载");
    await chat().locator(".cv-msg-assistant", { hasText: "查询完成。当前使用演示数据。" }).waitFor();
    const notes = () =>
      page.evaluate(() => (window as unknown as { calls: unknown[][] }).calls.filter(([name]) => name === "Client.Notify").map(([, n]) => n));
    await expect.poll(notes).toEqual([
      { id: expect.stringMatching(/^session:/), title: "Corvane", body: "Agent 已完成：查看服务器负载", action: expect.stringMatching(/^\/agent\?session=/) },
    ]);
  });

  test("the onboarding link card relays, and the answered question runs the answer script", async () => {
    await open("/agent");
    await chat().getByRole("heading", { name: "检查项目运行状况" }).waitFor();
    await chat().getByRole("button", { name: "新会话" }).first().click();
    await chat().getByText("今天想查什么？").waitFor();
    await ask("帮我接入 Cloudflare 短链");

    const link = chat().locator('[data-card="link"]');
    await link.locator(".cv-chat-card-title", { hasText: "登录 Cloudflare" }).waitFor();
    const openLink = link.getByRole("link", { name: "打开授权页面" });
    await expect.poll(() => openLink.getAttribute("target")).toBe("_blank");
    await expect.poll(() => openLink.getAttribute("rel")).toBe("noopener noreferrer");
    await expect.poll(() => openLink.getAttribute("href")).toMatch(/^https:\/\//);
    const relay = link.getByRole("button", { name: "转发" });
    await expect.poll(() => relay.isDisabled()).toBe(true);
    await link.getByRole("textbox", { name: "回调地址" }).fill("http://localhost:8976/oauth/callback?code=abc");
    await relay.click();
    await link.getByText("HTTP 200 Successfully logged in.").waitFor();
    await page.locator(".cv-notice", { hasText: "回调已在服务器本机转发" }).waitFor();

    const card = chat().locator('[data-card="ask"]');
    await card.getByText("要把哪些 Cloudflare Zone 关联到「潮汐短链」？").waitFor();
    await chat().locator(".cv-chat-line", { hasText: "等待你确认" }).waitFor();
    await card.getByRole("checkbox", { name: /go\.chaoxi\.link/ }).click();
    await card.getByRole("checkbox", { name: /docs\.chaoxi\.link/ }).click();
    await card.getByRole("textbox").fill("也看看 api.chaoxi.link");
    await screenshot(page, "agent-ask-card");
    await card.getByRole("button", { name: "确认" }).click();
    await card.getByText("已回答：go.chaoxi.link、docs.chaoxi.link、也看看 api.chaoxi.link").waitFor();
    await expect.poll(() => card.getByRole("checkbox").count()).toBe(0);

    await chat().locator(".cv-step-name", { hasText: "cv_upsert_widget" }).waitFor();
    await chat().locator(".cv-step-summary", { hasText: "Cloudflare 请求量 · command · 每 300s" }).waitFor();
    await chat()
      .locator(".cv-msg-assistant", { hasText: "已把 go.chaoxi.link、docs.chaoxi.link、也看看 api.chaoxi.link 接入「潮汐短链」" })
      .waitFor({ timeout: 20_000 });
    await chat().locator(".cv-chat-line", { hasText: "全局会话" }).waitFor();
  });

  test("the docker card lists the seven containers, unhealthy first", async () => {
    await open("/agent");
    await chat().getByRole("heading", { name: "检查项目运行状况" }).waitFor();
    await chat().getByRole("button", { name: "新会话" }).first().click();
    await chat().getByText("今天想查什么？").waitFor();
    await chat().getByRole("button", { name: "扫描本机 Docker" }).click();
    const card = chat().getByRole("region", { name: "Docker 容器" });
    await card.waitFor({ timeout: 15_000 });
    await card.getByText("共 7 个").waitFor();
    await expect.poll(() => card.locator(".cv-docker-filter").allTextContents()).toEqual(["全部 7", "运行 6", "异常 1", "退出 1"]);
    await expect.poll(() => card.locator(".cv-docker-name").allTextContents()).toEqual(["worker-1", "corvane", "nginx-gateway", "api-1"]);
    await card.getByRole("button", { name: "再看 3 个容器" }).click();
    await expect.poll(() => card.locator(".cv-docker-row").count()).toBe(7);
    await card.locator(".cv-docker-row", { hasText: "backup-cron" }).click();
    await card.getByText("端口　未映射").waitFor();
    await card.getByRole("textbox", { name: "搜索容器名" }).fill(" REDIS ");
    await expect.poll(() => card.locator(".cv-docker-name").allTextContents()).toEqual(["redis"]);
    await card.getByRole("textbox", { name: "搜索容器名" }).fill("");
    await card.getByRole("button", { name: /^退出/ }).click();
    await expect.poll(() => card.locator(".cv-docker-name").allTextContents()).toEqual(["backup-cron"]);
    await chat().locator(".cv-msg-assistant", { hasText: "6 个运行中，1 个已退出。" }).waitFor();
    await screenshot(page, "agent-docker-card");

    // Full screen covers the window; Escape ends it.
    await chat().getByRole("button", { name: "全屏" }).click();
    const full = page.locator(".cv-chat.cv-chat-full");
    await full.waitFor();
    await expect.poll(() => full.boundingBox()).toMatchObject({ x: 0, y: 0, width: 1440, height: 900 });
    await chat().getByRole("button", { name: "退出全屏" }).waitFor();
    await page.keyboard.press("Escape");
    await full.waitFor({ state: "detached" });
    await expect.poll(() => page.evaluate(() => document.fullscreenElement)).toBeNull();
  });

  test("the project tab opens with a handed-in draft, selects nothing and sends into a new session", async () => {
    await open("/projects/prj_lingxi");
    await page.getByRole("heading", { name: "灵犀写作" }).first().waitFor();
    // What other screens do: navigate to the tab with { state: { draft } }.
    await page.evaluate(() => {
      history.pushState({ usr: { draft: "请只读排查这个项目最近的异常" }, key: "e2e", idx: 1 }, "", "/projects/prj_lingxi/agent");
      dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
    });
    await chat().locator(".cv-chat-welcome").getByRole("heading", { name: "灵犀写作" }).waitFor();
    await expect.poll(() => composer().inputValue()).toBe("请只读排查这个项目最近的异常");
    await expect.poll(() => chat().locator(".cv-chat-entry").count()).toBe(2);
    await expect.poll(() => chat().locator(".cv-chat-line").textContent()).toBe("项目会话 · oh-my-pi");
    await composer().press("Enter");
    await chat().locator(".cv-msg-user", { hasText: "请只读排查这个项目最近的异常" }).waitFor();
    await expect.poll(() => chat().locator(".cv-chat-entry").count()).toBe(3);
    await chat().locator(".cv-msg-assistant", { hasText: "查询完成。当前使用演示数据。" }).waitFor({ timeout: 15_000 });

    // A ticket made by the agent links to the delivery tab and copies its prompt.
    await ask("生成工单交给 Codex");
    const ticket = chat().locator(".cv-ticket");
    await ticket.getByText("已生成故障工单 · 查看详情").waitFor({ timeout: 15_000 });
    await ticket.getByText("任务失败：用户画像刷新").waitFor();
    await expect.poll(() => ticket.getByRole("link").getAttribute("href")).toMatch(/^\/projects\/prj_lingxi\/delivery\?ticket=\d+/);
    await ticket.getByRole("button", { name: "复制给 Codex" }).click();
    await page.locator(".cv-notice", { hasText: "已复制" }).waitFor();
    await chat().locator(".cv-msg-assistant", { hasText: "已根据最近一条告警生成演示工单" }).waitFor();
  });

  test("rename and delete from the history entry's dialog", async () => {
    await open("/agent");
    const entry = chat().locator(".cv-chat-entry", { hasText: "整理服务器清单" });
    await entry.getByRole("button", { name: "重命名或删除" }).click();
    const menu = page.locator(".cv-session-menu");
    await menu.getByRole("menuitem", { name: "重命名" }).click();
    const field = menu.getByRole("textbox", { name: "会话标题" });
    const save = menu.getByRole("button", { name: "保存" });
    await expect.poll(() => save.isDisabled()).toBe(true);
    await field.fill("服务器盘点");
    await field.press("Enter");
    await page.locator(".cv-notice", { hasText: "已修改会话标题" }).waitFor();
    await chat().locator(".cv-chat-entry-title", { hasText: "服务器盘点" }).waitFor();

    await chat().locator(".cv-chat-entry", { hasText: "服务器盘点" }).getByRole("button", { name: "重命名或删除" }).click();
    await menu.getByRole("menuitem", { name: "删除对话" }).click();
    await menu.getByText("会停止当前任务，记录无法恢复。").waitFor();
    await menu.getByRole("button", { name: "确认删除" }).click();
    await page.locator(".cv-notice", { hasText: "已删除会话" }).waitFor();
    await expect.poll(() => chat().locator(".cv-chat-entry-title").allTextContents()).toEqual(["检查项目运行状况", "接入潮汐短链"]);

    // Escape closes the dialog and gives focus back to its button.
    const manage = chat().locator(".cv-chat-entry").first().getByRole("button", { name: "重命名或删除" });
    await manage.click();
    await menu.waitFor();
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    await expect.poll(() => manage.evaluate((el) => el === document.activeElement)).toBe(true);
  });

  test.each<[Size, Theme]>([
    ["wide", "light"],
    ["wide", "dark"],
    ["narrow", "light"],
    ["narrow", "dark"],
  ])("/agent and the drawer render %s in %s", async (size, theme) => {
    await open("/agent", { size, theme });
    await chat().locator(".cv-step-name", { hasText: "cv_overview" }).waitFor();
    await chat().locator(".cv-msg-assistant").first().waitFor();
    await page.evaluate(() => document.fonts.ready);
    await expect.poll(() => noSideways()).toBe(true);
    await screenshot(page, `agent-page-${size}-${theme}`);

    await page.goto("/projects/prj_lingxi");
    await page.getByRole("heading", { name: "灵犀写作" }).first().waitFor();
    await openDrawer();
    await page.locator(".cv-drawer").getByRole("heading", { name: "分析画像刷新任务" }).waitFor();
    await page.locator(".cv-drawer .cv-msg-assistant").first().waitFor();
    await expect.poll(() => noSideways()).toBe(true);
    await page.mouse.move(0, 0);
    await windowShot(`agent-drawer-${size}-${theme}`);
  });
});

describe("the composer against a Panel server", () => {
  const backend = demoBackend();
  beforeAll(() => backend.attach(panel));
  afterAll(() => {
    panel.setFallback(null);
    panel.setEventSource(null);
  });

  /** Holds the page's requests that match until release() lets them go on. */
  async function hold(match: (method: string, url: URL) => boolean) {
    let release = () => {};
    const gate = new Promise<void>((done) => (release = done));
    const held: string[] = [];
    await page.route(
      (u) => u.origin === new URL(panel.url).origin,
      async (route) => {
        const r = route.request();
        if (r.method() === "OPTIONS" || !match(r.method(), new URL(r.url()))) return route.fallback();
        held.push(r.method() + " " + new URL(r.url()).pathname);
        await gate;
        await route.fallback();
      },
    );
    return { release, held };
  }
  const prompts = () => panel.requests.filter((r) => r.method === "POST" && /^\/api\/agent\/sessions\/[^/]+\/prompt$/.test(r.path));

  test("text typed while the list and then the transcript load stays in the composer", async () => {
    page = await newPage(browser, { baseURL: pages.url });
    await page.setViewportSize(SIZES.wide);
    const list = await hold((m, u) => m === "GET" && u.pathname === "/api/agent/sessions");
    const read = await hold((m, u) => m === "GET" && /^\/api\/agent\/sessions\/[^/]+$/.test(u.pathname));
    await page.addInitScript((conn: string) => {
      if (sessionStorage.getItem("e2e.seeded")) return;
      sessionStorage.setItem("e2e.seeded", "1");
      localStorage.setItem("cv.connections", conn);
      localStorage.setItem("cv.active", "e2e");
    }, JSON.stringify([{ id: "e2e", name: "演练服务器", url: panel.url, token: KEY, kind: "server" }]));
    await page.goto("/agent");
    await expect.poll(() => list.held.length).toBeGreaterThan(0);
    await composer().pressSequentially("先打的字");
    list.release();
    await expect.poll(() => read.held.length).toBeGreaterThan(0);
    await composer().pressSequentially("，接着打");
    read.release();
    await chat().locator(".cv-step-name", { hasText: "cv_overview" }).waitFor();
    await chat().locator(".cv-msg-assistant").first().waitFor();
    await expect.poll(() => composer().inputValue()).toBe("先打的字，接着打");
  });

  test("a message sent while the new session is being made reaches it exactly once", async () => {
    await open("/agent", { server: true });
    await chat().locator(".cv-step-name", { hasText: "cv_overview" }).waitFor();
    const before = prompts().length;
    const create = await hold((m, u) => m === "POST" && u.pathname === "/api/agent/sessions");
    const made = page.waitForResponse((r) => r.request().method() === "POST" && new URL(r.url()).pathname === "/api/agent/sessions");
    await chat().getByRole("button", { name: "新会话" }).first().click();
    await expect.poll(() => create.held.length).toBe(1);
    await ask("查看服务器负载");
    await expect.poll(() => composer().inputValue()).toBe("");
    // A second Enter on the emptied composer sends nothing more.
    await composer().press("Enter");
    create.release();
    const { id } = (await (await made).json()) as { id: string };
    await chat().locator(".cv-msg-user", { hasText: "查看服务器负载" }).waitFor();
    await chat().locator(".cv-msg-assistant", { hasText: "查询完成。当前使用演示数据。" }).waitFor({ timeout: 15_000 });
    await expect.poll(() => prompts().slice(before).map((r) => r.path)).toEqual([`/api/agent/sessions/${encodeURIComponent(id)}/prompt`]);
    await expect.poll(() => chat().locator(".cv-msg-user").count()).toBe(1);
  });
});

describe("hostile Markdown from a server", () => {
  const HOSTILE = [
    "回复里有 <script>window.__pwned = 1; alert(1)</script> 和 <img src=x onerror=\"window.__pwned = 2\">。",
    "",
    '<div onclick="window.__pwned = 3">块级 HTML</div>',
    "",
    "[脚本链接](javascript:window.__pwned=4) [数据链接](data:text/html,<script>alert(5)</script>) [正常链接](http://127.0.0.1:9/docs) 自动链接 http://127.0.0.1:9/auto",
    "",
    "| 列 | 值 |",
    "|---|---|",
    "| a | <b onmouseover=\"window.__pwned=6\">粗</b> |",
    "",
    "- [x] 已完成 ~~删除线~~ 脚注[^1]",
    "",
    "[^1]: 说明",
  ].join("\n");

  const fallback = (): Fallback => {
    const backend = demoBackend();
    return async (method, path, body, headers) => {
      const p = path.split("?")[0];
      if (method === "GET" && p === "/api/agent/sessions")
        return { status: 200, body: [{ id: "ses_x", projectId: "", title: "可疑回复", createdAt: "2025-03-10T00:00:00Z", updatedAt: "2025-03-10T00:00:00Z", items: 2, turns: 1 }] };
      if (method === "GET" && p === "/api/agent/sessions/ses_x")
        return {
          status: 200,
          body: {
            session: {
              id: "ses_x",
              projectId: "",
              title: "可疑回复",
              items: [
                { id: "u1", role: "user", text: "<img src=x onerror=\"window.__pwned = 7\">", at: "2025-03-10T00:00:00Z" },
                { id: "a1", role: "assistant", text: HOSTILE, at: "2025-03-10T00:00:05Z" },
              ],
            },
            busy: false,
            hasMore: false,
          },
        };
      if (p === "/api/agent/sessions/ses_x/stream") return { status: 404, body: { error: "未找到" } };
      return backend.handler(method, path, body, headers);
    };
  };

  /** The Markdown body shows the HTML as text, runs nothing and offers no unsafe link. */
  async function expectInert(body: ReturnType<GuardedPage["locator"]>, path: string, dialogs: string[]) {
    await body.getByText("块级 HTML").waitFor();
    await expect.poll(() => body.textContent()).toContain("<script>window.__pwned = 1; alert(1)</script>");
    const found = await body.evaluate((root) => ({
      scripts: root.querySelectorAll("script").length,
      imgs: root.querySelectorAll("img").length,
      handlers: [...root.querySelectorAll("*")].filter((el) => [...el.attributes].some((a) => a.name.startsWith("on"))).length,
      hrefs: [...root.querySelectorAll("a[href]")].map((a) => a.getAttribute("href")),
    }));
    expect(found).toMatchObject({ scripts: 0, imgs: 0, handlers: 0 });
    expect(found.hrefs.some((h) => /^(javascript|data):/i.test(h ?? ""))).toBe(false);
    // The unsafe links keep their text but lead nowhere; the safe ones open a new window without referrer.
    await body.locator(".cv-md-deadlink", { hasText: "脚本链接" }).waitFor();
    await body.locator(".cv-md-deadlink", { hasText: "数据链接" }).waitFor();
    for (const name of ["正常链接", "http://127.0.0.1:9/auto"]) {
      const ok = body.getByRole("link", { name });
      await expect.poll(() => ok.getAttribute("rel")).toBe("noopener noreferrer");
      await expect.poll(() => ok.getAttribute("target")).toBe("_blank");
    }
    // GitHub extensions: the table in its scrollable box, the task list, strikethrough, footnotes.
    await expect.poll(() => body.locator(".cv-md-table[tabindex='0'] table").count()).toBe(1);
    await expect.poll(() => body.locator("input[type=checkbox][checked]").count()).toBe(1);
    await expect.poll(() => body.locator("del").textContent()).toBe("删除线");
    await expect.poll(() => body.locator("section.footnotes").count()).toBe(1);

    await body.locator("b, td", { hasText: "粗" }).first().hover();
    await body.locator(".cv-md-deadlink", { hasText: "脚本链接" }).click();
    await body.getByText("块级 HTML").click();
    // A footnote reference scrolls in place; the address stays.
    await body.locator("sup a").click();
    expect(new URL(page.url()).pathname + new URL(page.url()).hash).toBe(path);
    await expect.poll(() => page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
    expect(dialogs).toEqual([]);
  }

  const watchDialogs = () => {
    const dialogs: string[] = [];
    page.on("dialog", (d) => {
      dialogs.push(d.message());
      void d.dismiss();
    });
    return dialogs;
  };

  test("the project memory with the same text renders inert", async () => {
    const backend = demoBackend();
    backend.service.world.records.projects.find((p) => p.id === "prj_lingxi")!.memory = HOSTILE;
    panel.setFallback(backend.handler);
    try {
      await open("/projects/prj_lingxi/memory", { server: true });
      const dialogs = watchDialogs();
      await expectInert(page.locator(".cv-pj-memory .cv-markdown"), "/projects/prj_lingxi/memory", dialogs);
    } finally {
      panel.setFallback(null);
    }
  });

  test("script, event handlers, javascript: and data: links render inert", async () => {
    panel.setFallback(fallback());
    try {
      await open("/agent", { server: true });
      const dialogs = watchDialogs();
      const body = chat().locator(".cv-msg-assistant .cv-markdown");
      await body.getByText("块级 HTML").waitFor();
      await expect.poll(() => chat().locator(".cv-msg-bubble").textContent()).toBe('<img src=x onerror="window.__pwned = 7">');
      await expect.poll(() => chat().evaluate((root) => root.querySelectorAll("img, script").length)).toBe(0);
      await expectInert(body, "/agent", dialogs);
      await chat().locator(".cv-chat-line", { hasText: "连接中断，正在重连…" }).waitFor();
      await screenshot(page, "agent-hostile-markdown");
    } finally {
      panel.setFallback(null);
    }
  });
});
