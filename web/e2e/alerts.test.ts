// The alert center and the project's alerts tab in headless Chromium: on the demo connection,
// and against the stand-in server answering from the demo data.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, screenshot, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { demoBackend, type DemoBackend } from "./standin/demo-backend";
import { startStandin, type Standin } from "./standin/server";

const KEY = "cv_e2e_alerts_key_0123";
const DRAFT_ALT_1 =
  "请只读排查告警 alt_1（任务失败：用户画像刷新），核实关联仓库和故障时的版本，生成一份可交给 Codex 的工单。不要修改或重启生产服务。";

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let backend: DemoBackend;
let page: GuardedPage | undefined;
const changes: string[] = [];

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  panel = await startStandin({ name: "告警测试机", key: KEY });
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

// The demo data answers everything; acknowledging and closing change its alerts as a server would.
function freshBackend() {
  backend = demoBackend();
  changes.length = 0;
  panel.setFallback(async (method, path, body, headers) => {
    const run = /^\/api\/actions\/([^/?]+)\/run$/.exec(path);
    if (method === "POST" && run) {
      changes.push("run " + run[1]);
      // The guarded restart is refused while tasks are unfinished, as the server enforces it.
      if (run[1] === "act_restart_worker") return { status: 409, body: { error: "有 2 个任务未结束，已拒绝执行" } };
      return { status: 200, body: { output: "exit 0\n2025-01-02 10:00:01 GET /api/health 200\n2025-01-02 10:00:02 POST /api/write 200" } };
    }
    const m = /^\/api\/alerts\/([^/?]+)\/(ack|resolve)$/.exec(path);
    if (method === "POST" && m) {
      changes.push(m[2] + " " + m[1]);
      const alert = backend.service.world.records.alerts.find((a) => a.id === m[1]);
      if (!alert) return { status: 404, body: { error: "告警不存在" } };
      alert.status = m[2] === "ack" ? "acked" : "resolved";
      if (m[2] === "resolve") alert.resolvedAt = new Date().toISOString();
      return { status: 200, body: { ok: true } };
    }
    return backend.handler(method, path, body, headers);
  });
}

async function openServer(path: string, viewport = { width: 1280, height: 800 }) {
  page = await newPage(browser, { baseURL: pages.url });
  await page.setViewportSize(viewport);
  await page.addInitScript(
    ({ url, key }) => {
      if (localStorage.getItem("cv.connections")) return;
      localStorage.setItem("cv.connections", JSON.stringify([{ id: "alrt0001", name: "告警测试机", url, token: key, kind: "server" }]));
      localStorage.setItem("cv.active", "alrt0001");
    },
    { url: panel.url, key: KEY },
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

const row = (title: string) => page!.locator("li.cv-alert-row", { hasText: title });
const badge = () => page!.locator(".cv-rail .cv-nav-badge");

describe("alert center on the demo connection", () => {
  test("lists the open alerts with project links, filters by tab and offers the right buttons", async () => {
    await openDemo("/alerts");
    await row("任务失败：用户画像刷新").waitFor();
    await expect.poll(() => page!.locator("li.cv-alert-row").count()).toBe(2);
    const disk = row("sh-core-2 磁盘偏高");
    await expect.poll(() => disk.getByRole("link", { name: "北斗 API 网关" }).getAttribute("href")).toBe("/projects/prj_beidou");
    await expect.poll(() => disk.getByText("×14").count()).toBe(1);
    await expect.poll(() => disk.getByRole("button", { name: "确认" }).count()).toBe(1);
    await expect.poll(() => badge().textContent()).toBe("2");

    await page!.getByRole("tab", { name: "已恢复" }).click();
    await row("跳转在线 异常").waitFor();
    await expect.poll(() => page!.locator("li.cv-alert-row").count()).toBe(1);
    await expect.poll(() => row("跳转在线 异常").getByRole("button").count()).toBe(0);
    await page!.getByRole("tab", { name: "全部" }).click();
    await expect.poll(() => page!.locator("li.cv-alert-row").count()).toBe(3);

    await page!.getByRole("link", { name: "配置推送渠道" }).click();
    await page!.waitForURL(pages.url + "/settings");
  });

  test("acknowledging and closing a demo alert updates the list and the badge", async () => {
    await openDemo("/alerts");
    await row("任务失败：用户画像刷新").waitFor();
    await expect.poll(() => badge().textContent()).toBe("2");
    await row("任务失败：用户画像刷新").getByRole("button", { name: "确认" }).click();
    await expect.poll(() => row("任务失败：用户画像刷新").getByText("已确认").count()).toBe(1);
    await expect.poll(() => badge().textContent()).toBe("1");
    await row("sh-core-2 磁盘偏高").getByRole("button", { name: "关闭" }).click();
    await expect.poll(() => row("sh-core-2 磁盘偏高").count()).toBe(0);
    await expect.poll(() => badge().count()).toBe(0);
  });

  test.each([
    ["light", 1280, 800],
    ["dark", 1280, 800],
    ["light", 390, 844],
    ["dark", 390, 844],
  ])("screenshot in the %s theme at %i px", async (theme, width, height) => {
    await openDemo("/alerts", { theme, viewport: { width, height } });
    await row("任务失败：用户画像刷新").waitFor();
    await page!.evaluate(() => document.fonts.ready);
    await expect.poll(() => page!.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
    await screenshot(page!, `alerts-center-${theme}-${width}`);
  });
});

describe("alert center against a server", () => {
  test("acknowledging and closing alerts updates the list and the badge", async () => {
    freshBackend();
    await openServer("/alerts");
    await row("任务失败：用户画像刷新").waitFor();
    await expect.poll(() => badge().textContent()).toBe("2");

    await row("任务失败：用户画像刷新").getByRole("button", { name: "确认" }).click();
    await expect.poll(() => row("任务失败：用户画像刷新").getByText("已确认").count()).toBe(1);
    await expect.poll(() => row("任务失败：用户画像刷新").getByRole("button", { name: "确认" }).count()).toBe(0);
    await expect.poll(() => badge().textContent()).toBe("1");

    await row("任务失败：用户画像刷新").getByRole("button", { name: "关闭" }).click();
    await expect.poll(() => row("任务失败：用户画像刷新").count()).toBe(0);
    await row("sh-core-2 磁盘偏高").getByRole("button", { name: "关闭" }).click();
    await page!.getByText("没有未处理的告警").waitFor();
    await expect.poll(() => badge().count()).toBe(0);
    expect(changes).toEqual(["ack alt_1", "resolve alt_1", "resolve alt_2"]);

    await page!.getByRole("tab", { name: "已恢复" }).click();
    await expect.poll(() => page!.locator("li.cv-alert-row").count()).toBe(3);
    // Every change went out with the connection's key.
    const posts = panel.requests.filter((r) => r.method === "POST" && r.path.startsWith("/api/alerts/"));
    expect(posts.every((r) => r.authorization === "Bearer " + KEY)).toBe(true);
  });

  test("detection and delivery details open under the row", async () => {
    freshBackend();
    const base = Date.now() - 600_000;
    const iso = (s: number) => new Date(base + s * 1000).toISOString();
    backend.service.world.records.alerts.unshift({
      id: "alt_probe",
      projectId: "prj_mira",
      source: "collector:col_m1",
      severity: "critical",
      title: "官网探测失败",
      message: "HTTP 502 Bad Gateway",
      status: "firing",
      count: 3,
      createdAt: iso(0),
      updatedAt: iso(120),
      failedProbes: [iso(0), iso(60)],
      deliveries: [
        { at: iso(61), phase: "firing", channel: "运维飞书群", status: "accepted" },
        { at: iso(62), phase: "firing", channel: "值班短信", status: "unconfirmed", messageId: "sms-20250102-77" },
      ],
    } as (typeof backend.service.world.records.alerts)[number]);
    await openServer("/alerts");
    const probe = row("官网探测失败");
    await probe.getByText("连续 3 轮").waitFor();
    await probe.getByText("首次检测和 1 次重试均失败 · 通知记录").click();
    await probe.getByText("短信送达状态请凭消息 ID 在服务商后台查询。").waitFor();
    const warn = probe.getByText("未确认受理");
    await expect.poll(() => warn.evaluate((el) => getComputedStyle(el).color)).toBe(
      await page!.evaluate(() => {
        const probeEl = document.createElement("span");
        probeEl.style.color = "var(--warn)";
        document.body.appendChild(probeEl);
        const c = getComputedStyle(probeEl).color;
        probeEl.remove();
        return c;
      }),
    );
    await screenshot(page!, "alerts-center-details");
  });

  test("a refused change shows the server's message", async () => {
    freshBackend();
    await openServer("/alerts");
    await row("任务失败：用户画像刷新").waitFor();
    backend.service.world.records.alerts.splice(0, 1); // gone on the server meanwhile
    await row("任务失败：用户画像刷新").getByRole("button", { name: "关闭" }).click();
    await page!.locator(".cv-notice[data-kind='error']", { hasText: "告警不存在" }).waitFor();
    await expect.poll(() => row("任务失败：用户画像刷新").count()).toBe(0);
  });
});

describe("project alerts tab", () => {
  test.each(["demo", "server"])("让 Agent 排查 opens the project's agent with the prepared draft (%s)", async (mode) => {
    if (mode === "server") {
      freshBackend();
      await openServer("/projects/prj_lingxi/alerts");
    } else {
      await openDemo("/projects/prj_lingxi/alerts");
    }
    const first = page!.locator(".cv-project-alerts li.cv-alert-row", { hasText: "任务失败：用户画像刷新" });
    await first.waitFor();
    await screenshot(page!, `alerts-project-tab-${mode}`);
    // The chat may take the draft out of the entry once it has used it, so the pushed entry is recorded.
    await page!.evaluate(() => {
      const push = history.pushState.bind(history);
      history.pushState = (state, unused, url) => {
        (window as unknown as { __pushed: unknown[] }).__pushed.push({ state, url: String(url) });
        push(state, unused, url);
      };
      (window as unknown as { __pushed: unknown[] }).__pushed = [];
    });
    await first.getByRole("button", { name: "让 Agent 排查" }).click();
    await page!.waitForURL(pages.url + "/projects/prj_lingxi/agent");
    const pushed = await page!.evaluate(() => (window as unknown as { __pushed: { state: { usr?: unknown }; url: string }[] }).__pushed);
    expect(pushed.map((p) => [p.url, p.state?.usr])).toEqual([["/projects/prj_lingxi/agent", { draft: DRAFT_ALT_1 }]]);
  });

  test("the project's threshold rule is deleted after a confirmation", async () => {
    freshBackend();
    await openServer("/projects/prj_beidou/alerts");
    const rule = page!.locator(".cv-rule-row").first();
    await rule.waitFor();
    await rule.getByRole("button", { name: "删除规则" }).click();
    const dialog = page!.getByRole("dialog");
    await expect.poll(() => dialog.textContent()).toMatch(/删除阈值规则「.+」？/);
    await dialog.getByRole("button", { name: "删除" }).click();
    await expect.poll(() => panel.requests.filter((r) => r.method === "DELETE" && r.path.startsWith("/api/rules/")).length).toBe(1);
  });
});

describe("actions panel", () => {
  test("a guarded action is confirmed with the task count and refused; an unguarded one shows its output", async () => {
    freshBackend();
    await openServer("/projects/prj_lingxi/memory");
    const restart = page!.locator("li.cv-action-row", { hasText: "重启 lingxi-worker" });
    await restart.getByText("仅在无运行中任务时执行 (skill)").waitFor();
    await restart.getByRole("button", { name: "执行" }).click();
    const dialog = page!.getByRole("dialog", { name: "执行「重启 lingxi-worker」？" });
    await dialog.getByText("当前有 2 个任务未结束，服务端会拒绝执行。").waitFor();
    await screenshot(page!, "alerts-action-confirm");
    await dialog.getByRole("button", { name: "执行" }).click();
    await page!.locator(".cv-notice[data-kind='error']", { hasText: "有 2 个任务未结束，已拒绝执行" }).waitFor();

    const logs = page!.locator("li.cv-action-row", { hasText: "查看 API 日志" });
    await expect.poll(() => logs.locator(".cv-action-output").count()).toBe(0);
    await logs.getByRole("button", { name: "执行" }).click();
    const plain = page!.getByRole("dialog", { name: "执行「查看 API 日志」？" });
    await expect.poll(() => plain.locator(".cv-action-notice").count()).toBe(0);
    await plain.getByRole("button", { name: "执行" }).click();
    await logs.locator(".cv-action-output", { hasText: "GET /api/health 200" }).waitFor();
    expect(changes).toEqual(["run act_restart_worker", "run act_api_logs"]);
    await screenshot(page!, "alerts-actions-panel");
  });
});
