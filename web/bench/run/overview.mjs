// The overview with 200 generated projects, rendered until the page goes idle, against the
// same view with the demo data's own projects.
import { figure, launchBrowser, medians, newPage, pending, reason, repeat, sleep } from "./lib.mjs";
import { connectionInit, startPanel } from "./panel.mjs";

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

async function renderUntilIdle(browser, standin, lanes) {
  const conn = connectionInit(standin);
  const p = await newPage(browser, { ...conn, scripts: [[watchActivity]] });
  try {
    await p.page.goto(standin.url + "/", { waitUntil: "load" });
    await p.page.waitForFunction((n) => document.querySelectorAll(".cv-lanes > *").length >= n, lanes, { timeout: 30_000 });
    const until = Date.now() + 20_000;
    for (;;) {
      const quiet = await p.page.evaluate(() => performance.now() - window.benchLast);
      if (quiet >= QUIET_MS) break;
      if (Date.now() > until) throw new Error("the overview never went idle");
      await sleep(100);
    }
    return p.page.evaluate(() => window.benchLast);
  } finally {
    await p.close();
  }
}

const browser = await launchBrowser();
const many = await startPanel({ shape: manyProjects });
const few = await startPanel();
let failed = false;
try {
  const own = (await (await fetch(few.standin.url + "/api/overview", { headers: { Authorization: "Bearer " + few.standin.key } })).json()).projects.length;
  const runs = await repeat(async () => ({
    many: await renderUntilIdle(browser, many.standin, PROJECTS),
    few: await renderUntilIdle(browser, few.standin, own),
  }));
  const m = medians(runs);
  figure({
    name: `overview: ${PROJECTS} projects, navigation to idle`,
    value: m.many,
    unit: "ms",
    baseline: m.few,
    baselineName: `same view, the demo's ${own} projects`,
    target: "—",
  });
} catch (err) {
  failed = true;
  console.error("bench overview:", err?.stack ?? err);
  pending(`overview: ${PROJECTS} projects`, reason(err), "—");
} finally {
  await browser.close();
  await Promise.all([many.standin.close(), few.standin.close()]);
}
process.exit(failed ? 1 : 0);
