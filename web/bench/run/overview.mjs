// The overview with 200 generated projects, rendered until the page goes idle, against the
// same view with the demo data's own projects, in Chromium and in the desktop window.
import { figure, launchBrowser, medians, newPage, pending, reason, repeat, sleep } from "./lib.mjs";
import { connectionInit, startPanel } from "./panel.mjs";
import { ENGINES, HostWindow, callSource, engines } from "./window.mjs";

const PROJECTS = 200;
const QUIET_MS = 500;

// 200 projects made from the demo's own, each under an id and name of its own.
function manyProjects(p, body) {
  if (!p.startsWith("/api/overview") || !Array.isArray(body?.projects) || !body.projects.length) return body;
  const src = body.projects;
  const projects = Array.from({ length: PROJECTS }, (_, i) => {
    const s = src[i % src.length];
    return { ...s, project: { ...s.project, id: `${s.project.id}_${i}`, name: `${s.project.name} ${i + 1}` } };
  });
  return { ...body, projects, kpi: { ...body.kpi, projects: PROJECTS } };
}

// Installed before the page's scripts: the last DOM change and the end of the last long task.
function watchActivity() {
  if (window !== window.top) return;
  const w = window;
  w.benchLast = 0;
  const mark = (t) => (w.benchLast = Math.max(w.benchLast, t));
  new MutationObserver(() => mark(performance.now())).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  try {
    new PerformanceObserver((list) => list.getEntries().forEach((e) => mark(e.startTime + e.duration))).observe({ type: "longtask", buffered: true });
  } catch {}
}

// Lanes are ready when the header counts all `n` projects and the lanes painted so far fill the
// visible part of their scroller (or the list ends): a long list renders only the lanes on screen.
const lanesShown = (n) => {
  const count = document.querySelector(".cv-ov-lanes .cv-ov-count");
  const lanes = document.querySelectorAll(".cv-lanes > .cv-lane");
  if (!count || Number(count.textContent) !== n || !lanes.length) return false;
  if (lanes.length >= n) return true;
  let bottom = window.innerHeight;
  for (let p = lanes[0].parentElement; p; p = p.parentElement) {
    if (/(auto|scroll)/.test(getComputedStyle(p).overflowY) && p.scrollHeight > p.clientHeight) {
      bottom = Math.min(bottom, p.getBoundingClientRect().bottom);
      break;
    }
  }
  return lanes[lanes.length - 1].getBoundingClientRect().bottom >= bottom - 1;
};

const quietFor = () => performance.now() - window.benchLast;

/** Polls `quiet()` until the page has been still for QUIET_MS. */
async function untilQuiet(quiet) {
  const until = Date.now() + 20_000;
  for (;;) {
    if ((await quiet()) >= QUIET_MS) return;
    if (Date.now() > until) throw new Error("the overview never went idle");
    await sleep(100);
  }
}

async function renderUntilIdle(browser, standin, lanes) {
  const conn = connectionInit(standin);
  const p = await newPage(browser, { ...conn, scripts: [[watchActivity]] });
  try {
    await p.page.goto(standin.url + "/", { waitUntil: "load" });
    await p.page.waitForFunction(lanesShown, lanes, { timeout: 30_000 });
    await untilQuiet(() => p.page.evaluate(quietFor));
    return p.page.evaluate(() => window.benchLast);
  } finally {
    await p.close();
  }
}

/** The desktop window connected to `standin`, measuring a fresh load of "/" each time. */
async function windowFor(standin) {
  const conn = connectionInit(standin);
  const w = await HostWindow.start({ init: callSource(conn.init, conn.initArg) + callSource(watchActivity) });
  return {
    async renderUntilIdle(lanes) {
      await w.goto("/");
      await w.waitFor("the overview's lanes", lanesShown, lanes);
      await untilQuiet(() => w.evaluate(quietFor));
      return w.evaluate(() => window.benchLast);
    },
    close: () => w.close(),
  };
}

const many = await startPanel({ shape: manyProjects });
const few = await startPanel();
let failed = false;
for (const engine of engines()) {
  const label = ENGINES[engine];
  const opened = [];
  try {
    const own = (await (await fetch(few.standin.url + "/api/overview", { headers: { Authorization: "Bearer " + few.standin.key } })).json()).projects.length;
    let measure;
    if (engine === "window") {
      const [wm, wf] = [await windowFor(many.standin), await windowFor(few.standin)];
      opened.push(wm, wf);
      measure = async () => ({ many: await wm.renderUntilIdle(PROJECTS), few: await wf.renderUntilIdle(own) });
    } else {
      const browser = await launchBrowser();
      opened.push(browser);
      measure = async () => ({
        many: await renderUntilIdle(browser, many.standin, PROJECTS),
        few: await renderUntilIdle(browser, few.standin, own),
      });
    }
    const m = medians(await repeat(measure));
    figure({
      name: `overview: ${PROJECTS} projects, navigation to idle — ${label}`,
      value: m.many,
      unit: "ms",
      baseline: m.few,
      baselineName: `same view, the demo's ${own} projects`,
      target: "≤ 1.1×",
      maxRatio: 1.1,
    });
  } catch (err) {
    failed = true;
    console.error(`bench overview (${label}):`, err?.stack ?? err);
    pending(`overview: ${PROJECTS} projects — ${label}`, reason(err), "≤ 1.1×");
  } finally {
    for (const o of opened) await o.close();
  }
}
await Promise.all([many.standin.close(), few.standin.close()]);
process.exit(failed ? 1 : 0);
