// The list screens with a big installation (10,000 projects, 2,000 servers, 10,000 alerts,
// 5,000 tasks, 2,000 agent sessions): navigation to the first screenful, the longest main-thread
// task after it while scrolling to the end and back, and the JavaScript heap after that; against
// the same screens on the demo's own data.
import { figure, launchBrowser, medians, newPage, pending, reason, repeat, sleep } from "./lib.mjs";
import { LIST_SCREENS, scrollList, watchList } from "./lists-probe.mjs";
import { connectionInit, startPanel } from "./panel.mjs";

const ENGINE = "Chromium";
const FIRST_MS = 1000;
const TASK_MS = 200;
const HEAP_MB = 300;

async function measure(browser, standin, screen) {
  const p = await newPage(browser, { ...connectionInit(standin), scripts: [[watchList, { items: screen.items }]] });
  try {
    await p.page.goto(standin.url + screen.path, { waitUntil: "commit" });
    await p.page.waitForFunction(() => window.benchList?.firstPaint != null, null, { timeout: 60_000 });
    const r = await p.page.evaluate(scrollList, { items: screen.items, more: screen.more ?? null });
    await sleep(100);
    const cdp = await p.context.newCDPSession(p.page);
    const heap = await cdp.send("Runtime.getHeapUsage");
    return { first: r.firstPaint, task: r.longestTask, heap: heap.usedSize / 2 ** 20 };
  } finally {
    await p.close();
  }
}

const name = (screen, what) => `10,000-item screens, ${ENGINE}: ${screen.label}, ${what}`;
const browser = await launchBrowser();
const big = await startPanel({ big: true });
const demo = await startPanel();
let failed = false;
let heapBig = 0;
let heapDemo = 0;
try {
  // BENCH_LISTS=overview,alerts measures only those screens.
  const only = process.env.BENCH_LISTS?.split(",");
  for (const screen of LIST_SCREENS.filter((s) => !only || only.includes(s.key))) {
    try {
      const runs = await repeat(async () => {
        const b = await measure(browser, big.standin, screen);
        const d = await measure(browser, demo.standin, screen);
        return { first: b.first, task: b.task, heap: b.heap, firstDemo: d.first, taskDemo: d.task, heapDemo: d.heap };
      });
      const m = medians(runs);
      heapBig = Math.max(heapBig, ...runs.map((r) => r.heap));
      heapDemo = Math.max(heapDemo, ...runs.map((r) => r.heapDemo));
      const baselineName = "same screen, the demo's data";
      figure({ name: name(screen, "navigation to first screenful"), value: m.first, unit: "ms", baseline: m.firstDemo, baselineName, max: FIRST_MS, target: `≤ ${FIRST_MS} ms` });
      figure({ name: name(screen, "longest task while scrolling to the end and back"), value: m.task, unit: "ms", baseline: m.taskDemo, baselineName, max: TASK_MS, target: `≤ ${TASK_MS} ms` });
    } catch (err) {
      failed = true;
      console.error(`bench lists (${screen.key}):`, err?.stack ?? err);
      pending(name(screen, "first screenful"), reason(err), `≤ ${FIRST_MS} ms`);
      pending(name(screen, "longest task while scrolling"), reason(err), `≤ ${TASK_MS} ms`);
    }
  }
  if (heapBig > 0) {
    figure({
      name: `10,000-item screens, ${ENGINE}: JavaScript heap after scrolling, largest of the screens`,
      value: heapBig,
      unit: "MB",
      baseline: heapDemo,
      baselineName: "same screens, the demo's data",
      max: HEAP_MB,
      target: `≤ ${HEAP_MB} MB`,
    });
  } else pending(`10,000-item screens, ${ENGINE}: JavaScript heap`, "no screen was measured", `≤ ${HEAP_MB} MB`);
} finally {
  await browser.close();
  await Promise.all([big.standin.close(), demo.standin.close()]);
}
process.exit(failed ? 1 : 0);
