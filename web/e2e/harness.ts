// Browser-test harness: headless Chromium, the page server, loopback-only pages, screenshots.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";
import { startStaticServer } from "./standin/static";

const WEB_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

export const CHROMIUM_FLAGS = [
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
  "--disable-quic",
  "--disable-default-apps",
  "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication",
  "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1",
];

function chromiumPath(): string {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync("which", ["chromium"], { encoding: "utf8" }).trim();
  } catch {
    throw new Error("chromium not found: install Debian's chromium or set CHROMIUM");
  }
}

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: CHROMIUM_FLAGS });
}

/** True for addresses that stay on this machine, or that never touch the network at all. */
export function staysLocal(url: string): boolean {
  let u: URL;
  try {
    u = new URL(url);
  } catch {
    return true;
  }
  if (!["http:", "https:", "ws:", "wss:"].includes(u.protocol)) return true;
  return u.hostname === "127.0.0.1" || u.hostname === "localhost" || u.hostname === "[::1]";
}

async function freePort(): Promise<number> {
  const srv = net.createServer();
  await new Promise<void>((resolve) => srv.listen(0, "127.0.0.1", resolve));
  const { port } = srv.address() as net.AddressInfo;
  await new Promise<void>((resolve) => srv.close(() => resolve()));
  return port;
}

async function waitForHttp(url: string, child: ChildProcess, timeoutMs = 20_000): Promise<void> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`page server exited with ${child.exitCode}`);
    try {
      const res = await fetch(url);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    if (Date.now() > until) throw new Error(`page server did not answer at ${url}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export type PageServer = { url: string; close(): Promise<void> };

/** Serves the page through the desktop host's --serve mode, or from the built tree when no host is built. */
export async function startPageServer(): Promise<PageServer> {
  const bin = process.env.CORVANE_BIN ?? path.resolve(WEB_DIR, "../build-test/bin/corvane");
  if (existsSync(bin)) {
    const port = await freePort();
    const url = `http://127.0.0.1:${port}`;
    const child = spawn(bin, ["--serve", `127.0.0.1:${port}`], { stdio: "ignore" });
    await waitForHttp(url + "/", child);
    return {
      url,
      close: () =>
        new Promise<void>((resolve) => {
          if (child.exitCode !== null) return resolve();
          child.once("exit", () => resolve());
          child.kill("SIGTERM");
        }),
    };
  }
  return startStaticServer(pageTree());
}

/** The built page tree the browser tests use. */
export function pageTree(): string {
  const dist = path.resolve(WEB_DIR, process.env.CORVANE_WEB_DIST ?? "dist");
  if (!existsSync(path.join(dist, "index.html"))) throw new Error(`no built page at ${dist}`);
  return dist;
}

export type GuardedPage = Page & {
  /** Addresses off loopback that the page tried (all were blocked). */
  offLoopback(): string[];
  /** Same, and forgets them, for tests that provoke such a request on purpose. */
  takeOffLoopback(): string[];
};

const guards: { page: Page; off: string[] }[] = [];

/** A fresh page in its own context; any request off loopback is blocked and fails the test. */
export async function newPage(browser: Browser, opts: { baseURL?: string } = {}): Promise<GuardedPage> {
  const context = await browser.newContext({ baseURL: opts.baseURL, viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
  const off: string[] = [];
  await context.route((url) => !staysLocal(url.href), (route) => route.abort("blockedbyclient"));
  const page = await context.newPage();
  page.on("request", (req) => {
    if (!staysLocal(req.url())) off.push(req.url());
  });
  guards.push({ page, off });
  return Object.assign(page, { offLoopback: () => [...off], takeOffLoopback: () => off.splice(0) });
}

afterEach(() => {
  const found = guards.flatMap((g) => g.off.splice(0));
  for (let i = guards.length - 1; i >= 0; i--) if (guards[i].page.isClosed()) guards.splice(i, 1);
  if (found.length) throw new Error("requests left loopback: " + found.join(", "));
});

/** Resolves once every finite animation in the page (fades, slides) has ended; spinners are left running. */
export async function animationsDone(page: Page): Promise<void> {
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => Number.isFinite(a.effect?.getComputedTiming().endTime ?? Infinity))
        .map((a) => a.finished.catch(() => undefined)),
    ),
  );
}

/** Saves a full-page screenshot under $CORVANE_TEST_RESULTS and returns its path. */
export async function screenshot(page: Page, name: string): Promise<string> {
  const dir = path.resolve(process.env.CORVANE_TEST_RESULTS ?? path.join(WEB_DIR, "test-results"));
  mkdirSync(dir, { recursive: true });
  const file = path.join(dir, name.replace(/[^\w.-]+/g, "-") + ".png");
  await page.screenshot({ path: file, fullPage: true });
  return file;
}

/**
 * One browser and page server for a test file and one page at a time, opened on the demo
 * connection at 1440×900 with clipboard access; the seed runs once per page, not on reloads.
 */
export function demoPages() {
  let browser: Browser;
  let pages: PageServer;
  let current: GuardedPage | undefined;
  beforeAll(async () => {
    browser = await launchBrowser();
    pages = await startPageServer();
  });
  afterAll(async () => {
    await browser?.close();
    await pages?.close();
  });
  afterEach(async () => {
    await current?.context().close();
    current = undefined;
  });
  return async function open(path: string, dark = false): Promise<GuardedPage> {
    const page = await newPage(browser, { baseURL: pages.url });
    current = page;
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: pages.url });
    await page.addInitScript((theme: string) => {
      if (sessionStorage.getItem("e2e.seeded")) return;
      sessionStorage.setItem("e2e.seeded", "1");
      localStorage.setItem("cv.active", "demo");
      localStorage.setItem("cv.theme", theme);
    }, dark ? "dark" : "light");
    await page.goto(path);
    return page;
  };
}
