// The list screens with a big installation (10,000 projects, 2,000 servers, 10,000 alerts,
// 5,000 tasks, 2,000 agent sessions): navigation to the first screenful, the longest main-thread
// task after it while scrolling to the end and back, and the memory after that; against the same
// screens on the demo's own data, in Chromium and in the desktop window.
import { figure, launchBrowser, medians, newPage, pending, reason, repeat, sleep } from "./lib.mjs";
import { LIST_SCREENS, scrollList, watchList } from "./lists-probe.mjs";
import { connectionInit, startPanel } from "./panel.mjs";
import { ENGINES, HostWindow, callSource, engines } from "./window.mjs";

const FIRST_MS = 1000;
const TASK_MS = 200;
const HEAP_MB = 300;

/** Chromium: a fresh context for each load; the heap from the DevTools protocol. */
async function chromiumEngine(standin) {
  const browser = await launchBrowser();
  return {
    async measure(screen) {
      const p = await newPage(browser, { ...connectionInit(standin), scripts: [[watchList, { items: screen.items }]] });
      try {
        await p.page.goto(standin.url + screen.path, { waitUntil: "commit" });
        await p.page.waitForFunction(() => window.benchList?.firstPaint != null, null, { timeout: 60_000 });
        const r = await p.page.evaluate(scrollList, { items: screen.items, more: screen.more ?? null });
        await sleep(100);
        const cdp = await p.context.newCDPSession(p.page);
        const heap = await cdp.send("Runtime.getHeapUsage");
        return { first: r.firstPaint, task: r.longestTask, memory: heap.usedSize / 2 ** 20 };
      } finally {
        await p.close();
      }
    },
    close: () => browser.close(),
  };
}

// Init script for the window: the probe watches the items of whichever screen the document is.
function watchScreen({ byPath }) {
  const items = byPath[location.pathname];
  if (items) window.__benchWatch({ items });
}

/**
 * The desktop window: one window per data set, a fresh document for each load. WebKit gives
 * the page no heap reading: the bench's web process module reads it (0 when it is missing),
 * shown beside the web processes' resident size.
 */
async function windowEngine(standin) {
  const conn = connectionInit(standin);
  const byPath = Object.fromEntries(LIST_SCREENS.map((s) => [s.path, s.items]));
  const init = callSource(conn.init, conn.initArg) + `window.__benchWatch = ${watchList};` + callSource(watchScreen, { byPath });
  const w = await HostWindow.start({ init });
  return {
    async measure(screen) {
      // A blank document first, so the last screen's teardown is not counted in this one's load.
      await w.session.wd("POST", w.session.s("/url"), { url: "about:blank" });
      await w.goto(screen.path);
      await w.waitFor(`${screen.path} painting its items`, () => window.benchList?.firstPaint != null, undefined, 60_000);
      // A walk through a list that pages in as it scrolls outlasts one WebDriver call: it runs in
      // the page and is polled for.
      await w.session.run(
        `window.benchWalk = null;
         (${scrollList})(arguments[0]).then((value) => (window.benchWalk = { value }), (err) => (window.benchWalk = { error: String(err) }));`,
        { items: screen.items, more: screen.more ?? null },
      );
      const walk = await w.waitFor(`the walk through ${screen.path}`, () => window.benchWalk, undefined, 300_000);
      if (walk.error) throw new Error(walk.error);
      const r = walk.value;
      await sleep(100);
      return { first: r.firstPaint, task: r.longestTask, memory: (await w.jsHeapMb()) ?? 0, resident: w.rssKb() / 1024 };
    },
    close: () => w.close(),
  };
}

const big = await startPanel({ big: true });
const demo = await startPanel();
let failed = false;
// BENCH_LISTS=overview,alerts measures only those screens.
const only = process.env.BENCH_LISTS?.split(",");
const screens = LIST_SCREENS.filter((s) => !only || only.includes(s.key));
for (const engine of engines()) {
  const label = ENGINES[engine];
  const name = (screen, what) => `10,000-item screens, ${label}: ${screen.label}, ${what}`;
  const opened = [];
  let memBig = 0;
  let memDemo = 0;
  let residentBig = 0;
  let residentDemo = 0;
  try {
    const start = engine === "window" ? windowEngine : chromiumEngine;
    const [onBig, onDemo] = [await start(big.standin), await start(demo.standin)];
    opened.push(onBig, onDemo);
    for (const screen of screens) {
      try {
        const runs = await repeat(async () => {
          const b = await onBig.measure(screen);
          const d = await onDemo.measure(screen);
          return { first: b.first, task: b.task, memory: b.memory, firstDemo: d.first, taskDemo: d.task, memoryDemo: d.memory, resident: b.resident ?? 0, residentDemo: d.resident ?? 0 };
        });
        const m = medians(runs);
        memBig = Math.max(memBig, ...runs.map((r) => r.memory));
        memDemo = Math.max(memDemo, ...runs.map((r) => r.memoryDemo));
        residentBig = Math.max(residentBig, ...runs.map((r) => r.resident));
        residentDemo = Math.max(residentDemo, ...runs.map((r) => r.residentDemo));
        const baselineName = "same screen, the demo's data";
        figure({ name: name(screen, "navigation to first screenful"), value: m.first, unit: "ms", baseline: m.firstDemo, baselineName, max: FIRST_MS, target: `≤ ${FIRST_MS} ms` });
        figure({ name: name(screen, "longest task while scrolling to the end and back"), value: m.task, unit: "ms", baseline: m.taskDemo, baselineName, max: TASK_MS, target: `≤ ${TASK_MS} ms` });
      } catch (err) {
        failed = true;
        console.error(`bench lists (${screen.key}, ${label}):`, err?.stack ?? err);
        pending(name(screen, "first screenful"), reason(err), `≤ ${FIRST_MS} ms`);
        pending(name(screen, "longest task while scrolling"), reason(err), `≤ ${TASK_MS} ms`);
      }
    }
  } catch (err) {
    failed = true;
    console.error(`bench lists (${label}):`, err?.stack ?? err);
    for (const screen of screens) pending(name(screen, "first screenful and longest task"), reason(err), `≤ ${FIRST_MS} ms, ≤ ${TASK_MS} ms`);
  } finally {
    for (const o of opened) await o.close();
  }
  const memName = `10,000-item screens, ${label}: JavaScript heap after scrolling, largest of the screens`;
  const baselineName = "same screens, the demo's data";
  if (memBig <= 0) pending(memName, engine === "window" ? "no heap reading from the window (is the bench's web process module built?)" : "no screen was measured", `≤ ${HEAP_MB} MB`);
  else figure({ name: memName, value: memBig, unit: "MB", baseline: memDemo, baselineName, max: HEAP_MB, target: `≤ ${HEAP_MB} MB` });
  if (engine === "window" && residentBig > 0) {
    // Resident memory holds far more than the heap (layers, fonts, caches): shown, not judged.
    figure({ name: `10,000-item screens, ${label}: web process resident memory after scrolling, largest of the screens`, value: residentBig, unit: "MB", baseline: residentDemo, baselineName, target: "—" });
  }
}
await Promise.all([big.standin.close(), demo.standin.close()]);
process.exit(failed ? 1 : 0);
