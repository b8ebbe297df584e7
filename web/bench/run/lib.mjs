// Shared pieces of the bench drivers: figures out, medians, a loopback-only Chromium,
// a static server for built pages.
import { appendFileSync, createReadStream, statSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { chromium } from "playwright-core";

export const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 5) || 5);

/** Appends one figure to $CORVANE_BENCH_OUT (stdout without it). */
export function figure(f) {
  const line = JSON.stringify({ runs: RUNS, ...f });
  if (process.env.CORVANE_BENCH_OUT) appendFileSync(process.env.CORVANE_BENCH_OUT, line + "\n");
  else console.log(line);
}

/** A figure whose measurement does not exist yet. */
export function pending(name, why, target) {
  figure({ name, pending: why, target });
}

/** The first line of an error, short enough for the table. */
export function reason(err) {
  return String(err?.message ?? err).split("\n")[0].slice(0, 120);
}

export function median(xs) {
  const s = xs.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!s.length) return NaN;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

/** Runs fn once to warm up, then RUNS times; returns the measured results. */
export async function repeat(fn) {
  await fn(-1);
  const out = [];
  for (let i = 0; i < RUNS; i++) out.push(await fn(i));
  return out;
}

/** Medians of each numeric member over a list of results. */
export function medians(results) {
  const out = {};
  for (const k of Object.keys(results[0] ?? {})) {
    if (typeof results[0][k] === "number") out[k] = median(results.map((r) => r[k]));
  }
  return out;
}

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

export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_FLAGS,
  });
}

export function isLoopback(url) {
  let u;
  try {
    u = new URL(url);
  } catch {
    return true;
  }
  if (!["http:", "https:", "ws:", "wss:"].includes(u.protocol)) return true;
  return u.hostname === "127.0.0.1" || u.hostname === "localhost" || u.hostname === "[::1]";
}

/**
 * A fresh page in a context of its own; every request off loopback is refused. `init` and
 * `initArg` (or `scripts`, a list of [init, initArg]) run before the page's own scripts.
 */
export async function newPage(browser, { init, initArg, scripts = [] } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
  await context.route((url) => !isLoopback(url.href), (route) => route.abort("blockedbyclient"));
  for (const [fn, arg] of init ? [[init, initArg], ...scripts] : scripts) await context.addInitScript(fn, arg);
  const page = await context.newPage();
  page.on("pageerror", (e) => console.error("bench page error:", e.message));
  page.on("request", (req) => {
    if (!isLoopback(req.url())) console.error("bench: refused a request off loopback:", req.url());
  });
  return { page, context, close: () => context.close() };
}

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".json": "application/json",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
  ".png": "image/png",
};

/** Serves a built tree on loopback; extension-less paths get index.html, as the host does. */
export async function serveDir(root, { isolated = [] } = {}) {
  const server = http.createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    let file = path.resolve(root, "." + pathname);
    if (!file.startsWith(path.resolve(root))) return res.writeHead(404).end();
    let ok = false;
    try {
      ok = statSync(file).isFile();
    } catch {}
    if (!ok && path.extname(pathname) === "") {
      file = path.join(root, "index.html");
      ok = true;
    }
    if (!ok) return res.writeHead(404).end();
    const headers = { "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream", "Cache-Control": "no-store" };
    // Cross-origin isolation gives the page a clock finer than Chromium's default 0.1 ms.
    if (isolated.some((page) => pathname.startsWith(`/${page}/`))) {
      headers["Cross-Origin-Opener-Policy"] = "same-origin";
      headers["Cross-Origin-Embedder-Policy"] = "require-corp";
    }
    res.writeHead(200, headers);
    createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((r) => (server.closeAllConnections(), server.close(r))),
  };
}

/** Resolves after ms, for bounded waits. */
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
