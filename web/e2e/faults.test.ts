// Answers a view cannot read (a login page, nothing at all, the wrong shape) show as errors,
// never as an empty screen: each screen against the stand-in with one path misbehaving.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, newPage, startPageServer, type GuardedPage, type PageServer } from "./harness";
import { demoBackend } from "./standin/demo-backend";
import { startStandin, type Fault, type Standin } from "./standin/server";

const KEY = "cv_e2e_faults_key_0123";
const UNREADABLE = "服务端返回的内容无法识别（可能被代理或登录页拦截）";
const MALFORMED = "服务端返回的数据格式不对";

let browser: Browser;
let pages: PageServer;
let panel: Standin;
let page: GuardedPage | undefined;
let crashes: string[] = [];

beforeAll(async () => {
  browser = await launchBrowser();
  pages = await startPageServer();
  panel = await startStandin({ key: KEY, name: "故障演练机" });
});
afterAll(async () => {
  await browser?.close();
  await pages?.close();
  await panel?.close();
});
afterEach(async () => {
  panel.clearFaults();
  await page?.context().close();
  page = undefined;
});

async function open(path: string) {
  demoBackend().attach(panel);
  crashes = [];
  page = await newPage(browser, { baseURL: pages.url });
  page.on("pageerror", (err) => crashes.push(err.message));
  await page.addInitScript(
    ({ url, key }) => {
      localStorage.setItem("cv.connections", JSON.stringify([{ id: "flt00001", name: "故障演练机", url, token: key, kind: "server" }]));
      localStorage.setItem("cv.active", "flt00001");
    },
    { url: panel.url, key: KEY },
  );
  await page.goto(path);
  return page;
}

type Screen = {
  path: string;
  /** The call that misbehaves, and a body of the wrong shape for it. */
  call: string;
  wrong: unknown;
  /** What the screen shows when the answer really says there is nothing. */
  empty: string;
};

const SCREENS: Record<string, Screen> = {
  "alert centre": { path: "/alerts", call: "/api/alerts", wrong: { items: [] }, empty: "没有未处理的告警" },
  overview: { path: "/", call: "/api/overview", wrong: { projects: {}, kpi: { openAlerts: 2 } }, empty: "还没有项目" },
  projects: { path: "/projects", call: "/api/overview", wrong: { projects: [{ project: { id: 7 } }] }, empty: "还没有项目" },
  channels: { path: "/settings", call: "/api/channels", wrong: { channels: [] }, empty: "还没有通知渠道" },
  tasks: { path: "/projects/prj_lingxi/tasks", call: "/api/tasks", wrong: [{ id: 1, status: "failed" }], empty: "还没有业务任务" },
  delivery: { path: "/projects/prj_lingxi/delivery", call: "/api/projects/*/delivery", wrong: { repos: "none" }, empty: "分别关联前端、后端或其他服务" },
  settings: { path: "/settings", call: "/api/settings", wrong: { model: { id: "gpt-5" } }, empty: "接口地址 · Base URL" },
};

const FAULTS: [string, (s: Screen) => Fault, string][] = [
  ["an HTML page with 200", () => ({ kind: "html" }), UNREADABLE],
  ["an empty 200", () => ({ kind: "empty" }), MALFORMED],
  ["the wrong shape", (s) => ({ kind: "body", body: s.wrong }), MALFORMED],
];

const CASES = Object.keys(SCREENS).flatMap((screen) => FAULTS.map(([name, fault, message]) => [screen, name, fault, message] as const));

describe("unreadable answers are errors, not empty screens", () => {
  test.each(CASES)("%s, %s", async (screen, _name, fault, message) => {
    const s = SCREENS[screen];
    panel.fault("GET", s.call, fault(s));
    await open(s.path);
    await page!.getByText(message).first().waitFor();
    expect(await page!.getByText(s.empty).count()).toBe(0);
    expect(crashes).toEqual([]);
  });
});

test("the rail badge and the alert centre never disagree into an all-clear", async () => {
  panel.fault("GET", "/api/alerts", { kind: "html" });
  await open("/alerts");
  await page!.getByText(UNREADABLE).first().waitFor();
  // The overview still counts two open alerts; the centre says it could not read them.
  await expect.poll(() => page!.locator(".cv-rail .cv-nav-badge").textContent()).toBe("2");
  expect(await page!.getByText("没有未处理的告警").count()).toBe(0);
});

test("a settings answer with an object for the model never breaks typing", async () => {
  panel.fault("GET", "/api/settings", { kind: "body", body: { model: { id: "gpt-5" }, instanceName: "故障演练机" } });
  await open("/settings");
  await page!.getByText(MALFORMED).first().waitFor();
  // The upgrade panel says so too, instead of reading the version forever.
  expect(await page!.getByText("读取版本中…").count()).toBe(0);
  // Whatever is still editable on the screen takes typing without a crash.
  const inputs = page!.locator(".cv-settings input[type=text], .cv-settings input:not([type]), .cv-settings textarea");
  for (let i = 0; i < (await inputs.count()); i++) await inputs.nth(i).fill("typed", { timeout: 2_000 }).catch(() => undefined);
  expect(crashes).toEqual([]);
  expect(await page!.locator(".cv-settings").count()).toBe(1);
});
