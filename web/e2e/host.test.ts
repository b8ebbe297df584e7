// The host integration in real Chromium: a small page built from the host module
// with a fake desktop bridge, checked for the frame rules, zoom, theme and the
// update dialog.
import { mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import type { Browser } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchBrowser, newPage, screenshot, type GuardedPage } from "./harness";
import { startStaticServer } from "./standin/static";

const WEB_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const src = (p: string) => JSON.stringify(path.join(WEB_DIR, "src", p));

const FIXTURE_MAIN = `
import ${src("app/styles.css")};
import { createRoot } from "react-dom/client";
import { initHost, UpdateDialog, HostSettingsPanels } from ${src("foundation/host/index.ts")};

initHost();
createRoot(document.getElementById("root")!).render(
  <>
    <header className="cv-topbar">
      <span className="cv-topbar-name">Corvane</span>
      <button id="refresh">刷新数据</button>
      <button className="cv-agent-button" id="agent"><svg id="agent-icon" width="10" height="10" /><span className="cv-agent-label" id="agent-label">Agent</span></button>
      <button><span className="cv-newproject-label" id="newproject">新建项目</span></button>
    </header>
    <nav className="cv-rail"><a href="/" id="rail-link">总控台</a></nav>
    <main className="cv-main" id="main"><HostSettingsPanels /></main>
    <aside className="cv-drawer" id="drawer" />
    <div className="cv-connect-themebar" id="themebar"><button id="theme">T</button></div>
    <div className="cv-connect" id="connect" />
    <div className="cv-health-band" id="band" />
    <div className="cv-health" id="health"><div className="cv-health-side" id="health-side" /></div>
    <UpdateDialog />
  </>,
);
`;

const FIXTURE_HTML = `<!doctype html>
<html lang="zh-CN"><head><meta charset="UTF-8" /><meta name="theme-color" content="#f8f9fa" /></head>
<body><div id="root"></div><script type="module" src="./main.tsx"></script></body></html>`;

// The fake desktop bridge. Client.Update answers whatever window.__update says.
const BRIDGE = `
window.__calls = [];
window.__failZoom = false;
window.__update = { phase: "current", version: "", notes: "", received: 0, total: 0 };
window.corvane = {
  call(name, ...args) {
    window.__calls.push([name, ...args]);
    if (name === "Client.SetZoom" && window.__failZoom) return Promise.reject(new Error("no zoom"));
    if (name === "Client.Update") {
      if (args[0] === "download") window.__update = { ...window.__update, phase: "downloading" };
      if (args[0] === "cancel") window.__update = { ...window.__update, phase: "cancelling" };
      return Promise.resolve({ ...window.__update });
    }
    return Promise.resolve(null);
  },
};
`;

let fixture = "";
let server: { url: string; close(): Promise<void> };
let browser: Browser;

beforeAll(async () => {
  fixture = mkdtempSync(path.join(os.tmpdir(), "cv-host-e2e-"));
  symlinkSync(path.join(WEB_DIR, "node_modules"), path.join(fixture, "node_modules"));
  writeFileSync(path.join(fixture, "index.html"), FIXTURE_HTML);
  writeFileSync(path.join(fixture, "main.tsx"), FIXTURE_MAIN);
  await build({
    configFile: false,
    root: fixture,
    base: "/",
    logLevel: "warn",
    cacheDir: path.join(fixture, ".vite"),
    plugins: [react()],
    build: { outDir: path.join(fixture, "dist"), emptyOutDir: true, assetsInlineLimit: 0, target: "es2022" },
  });
  server = await startStaticServer(path.join(fixture, "dist"));
  browser = await launchBrowser();
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await server?.close();
  if (fixture) rmSync(fixture, { recursive: true, force: true });
});

async function open(opts: { width?: number; zoom?: string; insets?: boolean } = {}): Promise<GuardedPage> {
  const page = await newPage(browser, { baseURL: server.url });
  await page.setViewportSize({ width: opts.width ?? 1280, height: 800 });
  // Screenshots should show the settled dialog, not its entry animation.
  await page.emulateMedia({ reducedMotion: "reduce" });
  await page.addInitScript(BRIDGE);
  if (opts.zoom) await page.addInitScript(`localStorage.setItem("cv.client.zoom", ${JSON.stringify(opts.zoom)})`);
  await page.goto("/");
  await page.waitForSelector(".cv-host-panel");
  if (opts.insets !== false) {
    await page.evaluate(() => {
      const s = document.documentElement.style;
      s.setProperty("--titlebar-left-inset", "80px");
      s.setProperty("--titlebar-right-inset", "138px");
      s.setProperty("--titlebar-buttons-bottom", "40px");
    });
  }
  return page;
}

type Probe = [selector: string, property: string];
const read = (page: GuardedPage, probes: Probe[]) =>
  page.evaluate(
    (list) =>
      list.map(([sel, prop]) => {
        const el = document.querySelector(sel);
        return el ? getComputedStyle(el).getPropertyValue(prop).trim() : "missing " + sel;
      }),
    probes,
  );

const calls = (page: GuardedPage) => page.evaluate(() => (window as unknown as { __calls: unknown[][] }).__calls);

describe("desktop frame rules", () => {
  test("drag regions, insets and metrics at full width", async () => {
    const page = await open();
    const probes: Array<[...Probe, string]> = [
      [".cv-topbar", "--app-region", "drag"],
      [".cv-topbar-name", "--app-region", "drag"],
      ["#refresh", "--app-region", "no-drag"],
      ["#agent-icon", "--app-region", "no-drag"],
      ["#rail-link", "--app-region", "no-drag"],
      [".cv-rail", "--app-region", "drag"],
      ["#themebar", "--app-region", "drag"],
      ["#theme", "--app-region", "no-drag"],
      ["#band", "--app-region", "drag"],
      [".cv-topbar", "position", "sticky"],
      [".cv-topbar", "min-height", "60px"],
      [".cv-topbar", "padding-top", "10px"],
      [".cv-topbar", "padding-bottom", "10px"],
      [".cv-topbar", "padding-right", "152px"],
      [".cv-topbar", "user-select", "none"],
      [".cv-topbar-name", "font-size", "19px"],
      [".cv-topbar-name", "letter-spacing", "-0.6px"],
      ["#main", "padding-top", "20px"],
      [".cv-rail", "padding-top", "42px"],
      ["#drawer", "padding-top", "40px"],
      ["#themebar", "position", "fixed"],
      ["#themebar", "height", "48px"],
      ["#themebar", "padding-right", "150px"],
      ["#themebar", "padding-top", "1px"], // buttons ending at 40 px: their centre line at 24 px
      ["#themebar", "justify-content", "flex-end"],
      ["#theme", "width", "30px"],
      ["#theme", "height", "30px"],
      ["#connect", "margin-top", "48px"],
      ["#band", "position", "fixed"],
      ["#band", "height", "32px"],
      ["#health", "margin-top", "42px"],
      ["#health-side", "display", "grid"],
      ["#agent", "display", "inline-block"],
    ];
    const got = await read(page, probes.map(([s, p]) => [s, p] as Probe));
    expect(Object.fromEntries(probes.map(([s, p], i) => [s + " " + p, got[i]]))).toEqual(
      Object.fromEntries(probes.map(([s, p, want]) => [s + " " + p, want])),
    );
    await expect.poll(() => page.getAttribute("html", "data-client")).toBe("desktop");
    const band = await read(page, [["#band", "background-color"], ["body", "background-color"]]);
    expect(band[0]).toBe(band[1]);
  });

  test.each([
    // Without a tab bar above 760 px, the drawer keeps its entry as an icon with its spoken name.
    [990, "inline-block", "36px", "absolute"],
    [900, "inline-block", "36px", "absolute"],
    [761, "inline-block", "36px", "absolute"],
    [760, "none", "auto", "static"],
  ])("at %s px the new-project label hides; the agent button shows as %s", async (width, display, btnWidth, labelPosition) => {
    const page = await open({ width });
    await expect
      .poll(() => read(page, [["#agent", "display"], ["#newproject", "display"], ["#agent-label", "position"]]))
      .toEqual([display, "none", labelPosition]);
    if (display !== "none") {
      await expect.poll(() => read(page, [["#agent", "width"]])).toEqual([btnWidth]);
      await expect.poll(() => page.getByRole("button", { name: "Agent" }).isVisible()).toBe(true);
    }
  });

  test("at 760 px and below the top bar's left padding clears the left inset", async () => {
    const page = await open({ width: 760 });
    await expect.poll(() => read(page, [[".cv-topbar", "padding-left"]])).toEqual(["92px"]);
  });

  test("the right padding keeps the page gutter when the inset is small", async () => {
    const page = await open({ insets: false });
    const [right] = await read(page, [[".cv-topbar", "padding-right"]]);
    // gutter = clamp(18px, 2.25vw, 36px) at 1280 px = 28.8px, more than 0 + 14px
    expect(right).toBe("28.8px");
  });
});

describe("zoom and theme through the bridge", () => {
  test("restores the stored zoom, answers the keys and syncs the theme", async () => {
    const page = await open({ zoom: "147" });
    await expect.poll(() => calls(page)).toEqual(
      expect.arrayContaining([
        ["Client.SetZoom", 150],
        ["Client.SetDark", false],
      ]),
    );
    await page.locator("body").click({ position: { x: 5, y: 300 } });
    await page.keyboard.press("Control+Equal");
    await page.keyboard.press("Control+Minus");
    await page.keyboard.press("Control+Alt+Minus");
    await page.evaluate(() => document.documentElement.setAttribute("data-theme", "dark"));
    await page.waitForFunction(() =>
      (window as unknown as { __calls: unknown[][] }).__calls.some((c) => c[0] === "Client.SetDark" && c[1] === true),
    );
    const zooms = (await calls(page)).filter((c) => c[0] === "Client.SetZoom").map((c) => c[1]);
    expect(zooms).toEqual([150, 150, 140]);
    await expect.poll(() => page.evaluate(() => localStorage.getItem("cv.client.zoom"))).toBe("140");
    await page.getByText("140%").waitFor();
  });

  test("a failing host zoom zooms the page by style", async () => {
    const page = await open();
    await page.evaluate(() => ((window as unknown as { __failZoom: boolean }).__failZoom = true));
    await page.getByRole("button", { name: "放大" }).click();
    await page.waitForFunction(() => document.documentElement.style.getPropertyValue("--client-zoom") === "1.1");
    await expect.poll(() => page.evaluate(() => getComputedStyle(document.documentElement).zoom)).toBe("1.1");
  });
});

describe("update dialog", () => {
  test("a manual check offers the update, downloads with progress and cancels", async () => {
    const page = await open();
    await page.evaluate(() => {
      (window as unknown as { __update: object }).__update = {
        phase: "available",
        version: "0.2.0",
        notes: "修复连接中断后无法自动重连的问题。\n新增服务器分组。",
        received: 0,
        total: 3_145_728,
      };
    });
    await page.getByRole("button", { name: "检查更新" }).click();
    const dialog = page.getByRole("dialog", { name: "发现新版本" });
    await dialog.waitFor();
    await expect.poll(() => dialog.evaluate((el) => getComputedStyle(el).getPropertyValue("--app-region").trim())).toBe("no-drag");
    await screenshot(page, "host-update-available");

    await page.evaluate(() => {
      const w = window as unknown as { __update: { received: number } };
      w.__update.received = 1_048_576;
    });
    await page.getByRole("button", { name: "下载更新 · 3.00 MB" }).click();
    await page.getByRole("dialog", { name: "正在下载更新" }).waitFor();
    await page.getByText("1.00 MB / 3.00 MB").waitFor();
    await expect.poll(() => page.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("33");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByRole("dialog").count()).toBe(1);
    await screenshot(page, "host-update-downloading");

    await page.getByRole("button", { name: "取消下载" }).click();
    await page.getByRole("dialog", { name: "正在取消" }).waitFor();
    await page.evaluate(() => {
      const w = window as unknown as { __update: { phase: string } };
      w.__update.phase = "cancelled";
    });
    await page.getByRole("dialog").waitFor({ state: "detached" });
  });

  test("a failed check in the dark theme", async () => {
    const page = await open();
    await page.evaluate(() => {
      document.documentElement.setAttribute("data-theme", "dark");
      (window as unknown as { __update: object }).__update = { phase: "failed", version: "", notes: "", received: 0, total: 0 };
    });
    await page.getByRole("button", { name: "检查更新" }).click();
    await page.getByRole("dialog", { name: "更新未完成" }).waitFor();
    await screenshot(page, "host-update-failed-dark");
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
  });
});
