// The live stream under a flood: 10,000 events in one second from the stand-in server into
// the built page on "/". Counts refetches of each query per batch window (the batchers must
// hold each key to one) and the main thread's task time, against a bare page that only
// reads and parses the same stream, in Chromium (task time) and in the desktop window (CPU time
// of the web process's main thread).
import path from "node:path";
import { fileURLToPath } from "node:url";
import { RUNS, figure, launchBrowser, median, newPage, pending, reason, serveDir, sleep } from "./lib.mjs";
import { apiGet, connectionInit, startPanel, streamEvents } from "./panel.mjs";
import { ENGINES, HostWindow, callSource, engines } from "./window.mjs";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const READER = path.join(process.env.BENCH_PAGES_DIR ?? path.join(ROOT, "build-bench/pages"), "reader");
const EVENTS = 10_000;
const TICKS = 20; // every 50 ms
const WINDOW_MS = 7_000; // the flood, the slow batch (5 s) and its refetches
const GAP_MS = 250; // requests further apart than this belong to different flushes
const MEASURED = Math.min(RUNS, 3);

async function flood(standin, list) {
  const per = EVENTS / TICKS;
  const start = Date.now();
  for (let t = 0; t < TICKS; t++) {
    for (const ev of list.slice(t * per, (t + 1) * per)) standin.push(ev);
    const next = start + (t + 1) * (1000 / TICKS);
    await sleep(Math.max(0, next - Date.now()));
  }
  return Date.now() - start;
}

/**
 * Waits until the page's main thread is quiet (under QUIET_MS in each of two QUIET_STEP_MS windows, at most
 * SETTLE_MAX_MS): a screen's own start-up work after its first paint is not the flood's cost. In the desktop
 * window "/" keeps the main thread busy for about 4 s after its lanes appear, with no events at all.
 */
const QUIET_MS = 5;
const QUIET_STEP_MS = 500;
const SETTLE_MAX_MS = 15_000;
async function settle(cpuMs) {
  const end = Date.now() + SETTLE_MAX_MS;
  let quiet = 0;
  let last = await cpuMs();
  while (quiet < 2 && Date.now() < end) {
    await sleep(QUIET_STEP_MS);
    const now = await cpuMs();
    quiet = now - last < QUIET_MS ? quiet + 1 : 0;
    last = now;
  }
}

async function taskMs(cdp) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  return 1000 * (metrics.find((m) => m.name === "TaskDuration")?.value ?? NaN);
}

/** The stand-in's API reads (not the stream) from now until stop(), stamped as they come in. */
function watchReads(standin) {
  let seen = standin.requests.length;
  const out = [];
  const take = () => {
    for (; seen < standin.requests.length; seen++) {
      const r = standin.requests[seen];
      const u = new URL(r.path, "http://x");
      if (r.method === "GET" && u.pathname.startsWith("/api/") && u.pathname !== "/api/stream") out.push({ path: r.path, at: Date.now() });
    }
  };
  const id = setInterval(take, 20);
  return {
    stop() {
      clearInterval(id);
      take();
      return out;
    },
  };
}

/** Most requests of one address within one flush, and how many flushes there were. */
function perWindow(requests) {
  const sorted = [...requests].sort((a, b) => a.at - b.at);
  const windows = [];
  for (const r of sorted) {
    const last = windows[windows.length - 1];
    if (last && r.at - last.end <= GAP_MS) {
      last.items.push(r);
      last.end = r.at;
    } else windows.push({ end: r.at, items: [r] });
  }
  let most = 0;
  for (const w of windows) {
    const counts = new Map();
    for (const r of w.items) counts.set(r.path, (counts.get(r.path) ?? 0) + 1);
    for (const n of counts.values()) most = Math.max(most, n);
  }
  return { most, windows: windows.length, total: requests.length };
}

async function runApp(browser, standin, list) {
  const p = await newPage(browser, connectionInit(standin));
  try {
    const requests = [];
    let counting = false;
    p.page.on("request", (req) => {
      const u = new URL(req.url());
      if (counting && req.method() === "GET" && u.pathname.startsWith("/api/") && u.pathname !== "/api/stream") {
        requests.push({ path: u.pathname + u.search, at: Date.now() });
      }
    });
    await p.page.goto(standin.url + "/", { waitUntil: "load" });
    await p.page.waitForSelector(".cv-lanes", { timeout: 20_000 });
    await standin.waitForStreams(1, 20_000);
    await sleep(1500);
    const cdp = await p.context.newCDPSession(p.page);
    await cdp.send("Performance.enable");
    await settle(() => taskMs(cdp));
    const before = await taskMs(cdp);
    const t0 = Date.now();
    counting = true;
    const took = await flood(standin, list);
    await sleep(Math.max(0, t0 + WINDOW_MS - Date.now()));
    counting = false;
    const main = (await taskMs(cdp)) - before;
    return { main, took, ...perWindow(requests) };
  } finally {
    await p.close();
  }
}

async function runReader(browser, standin, reader, list) {
  const p = await newPage(browser);
  try {
    const q = new URLSearchParams({ url: standin.url + "/api/stream", key: standin.key });
    await p.page.goto(reader.url + "/reader.html?" + q, { waitUntil: "load" });
    await p.page.waitForFunction(() => window.benchConnected, null, { timeout: 20_000 });
    await standin.waitForStreams(1, 20_000);
    await sleep(500);
    const cdp = await p.context.newCDPSession(p.page);
    await cdp.send("Performance.enable");
    await settle(() => taskMs(cdp));
    const before = await taskMs(cdp);
    const t0 = Date.now();
    await flood(standin, list);
    await sleep(Math.max(0, t0 + WINDOW_MS - Date.now()));
    const main = (await taskMs(cdp)) - before;
    const seen = await p.page.evaluate(() => window.benchEvents);
    if (seen !== EVENTS) throw new Error(`the reader saw ${seen} of ${EVENTS} events`);
    return { main };
  } finally {
    await p.close();
  }
}

/** The same two runs in the desktop window: one window, the page on "/" then the reader page. */
async function windowRuns(standin, list) {
  const conn = connectionInit(standin);
  const w = await HostWindow.start({ init: callSource(conn.init, conn.initArg) });
  const measure = async (ready) => {
    await ready();
    await settle(() => w.mainThreadMs());
    const before = w.mainThreadMs();
    const t0 = Date.now();
    const reads = watchReads(standin);
    await flood(standin, list);
    await sleep(Math.max(0, t0 + WINDOW_MS - Date.now()));
    return { main: w.mainThreadMs() - before, ...perWindow(reads.stop()) };
  };
  try {
    const runs = [];
    for (let i = -1; i < MEASURED; i++) {
      const app = await measure(async () => {
        await w.goto("/");
        await w.waitFor("the overview's lanes", () => !!document.querySelector(".cv-lanes"));
        await standin.waitForStreams(1, 20_000);
        await sleep(1500);
      });
      const q = new URLSearchParams({ url: standin.url + "/api/stream", key: standin.key });
      const base = await measure(async () => {
        await w.gotoBench("reader?" + q);
        await w.waitFor("the reader's stream", () => window.benchConnected);
        await sleep(500);
      });
      const seen = await w.evaluate(() => window.benchEvents);
      if (seen !== EVENTS) throw new Error(`the reader saw ${seen} of ${EVENTS} events`);
      if (i >= 0) runs.push({ app, base: base.main });
    }
    return runs;
  } finally {
    await w.close();
  }
}

// A run in which the page read nothing would pass the refetch figure without showing anything.
function noSilentPass(runs) {
  if (runs.some((r) => r.app.windows === 0)) throw new Error("the page refetched nothing during the flood");
}

const MAIN = `live flood: main-thread task time over ${WINDOW_MS / 1000} s`;
const MAIN_TARGET = { target: "≤ 2× the bare reader", maxRatio: 2 };
const { standin } = await startPanel();
let failed = false;
let list;
try {
  const overview = await apiGet(standin, "/api/overview");
  list = streamEvents((overview.projects ?? []).map((s) => s.project.id).filter(Boolean), EVENTS);
} catch (err) {
  failed = true;
  console.error("bench flood:", err?.stack ?? err);
  for (const engine of engines()) pending(`live flood — ${ENGINES[engine]}`, reason(err), MAIN_TARGET.target);
}
for (const engine of list ? engines() : []) {
  const label = ENGINES[engine];
  try {
    if (engine === "window") {
      const runs = await windowRuns(standin, list);
      noSilentPass(runs);
      figure({
        runs: MEASURED,
        name: `live flood: refetches of one query per batch window (${EVENTS} events, ${median(runs.map((r) => r.app.windows))} flushes) — ${label}`,
        value: Math.max(...runs.map((r) => r.app.most)),
        unit: "requests",
        baseline: EVENTS / median(runs.map((r) => r.app.windows)),
        baselineName: "one per event",
        target: "≤ 1",
        max: 1,
      });
      figure({
        runs: MEASURED,
        name: `live flood: main-thread CPU time over ${WINDOW_MS / 1000} s — ${label}`,
        value: median(runs.map((r) => r.app.main)),
        unit: "ms",
        baseline: median(runs.map((r) => r.base)),
        baselineName: "bare page reading the stream",
        ...MAIN_TARGET,
      });
      continue;
    }
    const browser = await launchBrowser();
    const reader = await serveDir(READER);
    try {
      const runs = [];
      for (let i = -1; i < MEASURED; i++) {
        const app = await runApp(browser, standin, list);
        const base = await runReader(browser, standin, reader, list);
        if (i >= 0) runs.push({ app, base });
      }
      noSilentPass(runs);
      const most = Math.max(...runs.map((r) => r.app.most));
      const windows = median(runs.map((r) => r.app.windows));
      const took = median(runs.map((r) => r.app.took));
      figure({
        runs: MEASURED,
        name: `live flood: refetches of one query per batch window (${EVENTS} events in ${Math.round(took)} ms, ${windows} flushes) — ${label}`,
        value: most,
        unit: "requests",
        baseline: EVENTS / windows,
        baselineName: "one per event",
        target: "≤ 1",
        max: 1,
      });
      figure({
        runs: MEASURED,
        name: `${MAIN} — ${label}`,
        value: median(runs.map((r) => r.app.main)),
        unit: "ms",
        baseline: median(runs.map((r) => r.base.main)),
        baselineName: "bare page reading the stream",
        ...MAIN_TARGET,
      });
    } finally {
      await browser.close();
      await reader.close();
    }
  } catch (err) {
    failed = true;
    console.error(`bench flood (${label}):`, err?.stack ?? err);
    pending(`live flood — ${label}`, reason(err), "≤ 1 refetch per key per batch window; main thread ≤ 2× the bare reader");
  }
}
await standin.close();
process.exit(failed ? 1 : 0);
