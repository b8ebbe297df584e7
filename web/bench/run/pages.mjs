// Page figures in headless Chromium and in the desktop window (WebKitGTK): demo generation,
// the time chart, the map, the widget board, the health wall. A job that cannot run leaves a
// pending line in the table.
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { figure, launchBrowser, medians, newPage, pending, reason, repeat, serveDir } from "./lib.mjs";
import { ENGINES, HostWindow, engines } from "./window.mjs";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const PAGES = process.env.BENCH_PAGES_DIR ?? path.join(ROOT, "build-bench/pages");
const only = process.argv.slice(2);
const want = (name) => only.length === 0 || only.includes(name);

function checkBuilt(name) {
  if (!existsSync(path.join(PAGES, name, name + ".html"))) throw new Error(`the bench page "${name}" did not build`);
}

/** Headless Chromium: each bench page fresh in a context of its own. */
async function chromiumEngine() {
  // Sub-millisecond figures need the finer clock.
  const server = await serveDir(PAGES, { isolated: ["chart"] });
  const browser = await launchBrowser();
  return {
    label: ENGINES.chromium,
    /** Opens a bench page fresh ("name" or "name?query") and evaluates `call` once it is loaded. */
    async onPage(address, call, arg) {
      const [name, query] = address.split("?");
      checkBuilt(name);
      const p = await newPage(browser);
      try {
        await p.page.goto(`${server.url}/${name}/${name}.html${query ? "?" + query : ""}`, { waitUntil: "load" });
        return await p.page.evaluate(call, arg);
      } finally {
        await p.close();
      }
    },
    close: async () => (await browser.close(), await server.close()),
  };
}

/** The desktop window: one window, each bench page loaded fresh on its page origin. */
async function windowEngine() {
  const w = await HostWindow.start();
  return {
    label: ENGINES.window,
    async onPage(address, call, arg) {
      checkBuilt(address.split("?")[0]);
      // The navigation can return before the new document has run its module (seen when the
      // same page is loaded again): the old document is marked and the new one waited for.
      await w.evaluate(() => void (window.__cvLeaving = true)).catch(() => {});
      await w.gotoBench(address);
      const [name, query] = address.split("?");
      const want = `/bench/${name}/${name}.html${query ? "?" + query : ""}`;
      await w.waitFor(address, (path) => !window.__cvLeaving && document.readyState === "complete" && location.pathname + location.search === path, want);
      return w.evaluate(call, arg);
    },
    close: () => w.close(),
  };
}

let onPage;
/** The figure's name with the engine it was measured in. */
let named;

async function demo() {
  const runs = await repeat(async () => {
    const ours = await onPage("demo", () => window.benchResult);
    const base = await onPage("demo-base", () => window.benchResult);
    return { generation: ours.generation, ready: ours.ready, baseReady: base.ready };
  });
  const m = medians(runs);
  figure({
    name: named("demo: first generation of every series"),
    value: m.generation,
    unit: "ms",
    baseline: m.baseReady,
    baselineName: "same page without the demo module, load to ready",
    target: "< 50 ms",
    max: 50,
  });
  figure({
    name: named("demo: page load to ready"),
    value: m.ready,
    unit: "ms",
    baseline: m.baseReady,
    baselineName: "same page without the demo module",
    target: "—",
  });
}

async function chart() {
  const runs = await repeat(async () => {
    const out = {};
    for (const lib of ["ours", "uplot", "svg"]) {
      const r = await onPage("chart?lib=" + lib, (moves) => window.benchChart(moves), 40);
      out[lib + "First"] = r.first;
      out[lib + "Hover"] = r.hover;
    }
    return out;
  });
  const m = medians(runs);
  const series = "8 series × 400 points";
  figure({ name: named(`time chart: first render (${series})`), value: m.oursFirst, unit: "ms", baseline: m.uplotFirst, baselineName: "uPlot", target: "≤ 3× uPlot", maxRatio: 3 });
  figure({ name: named("time chart: first render"), value: m.oursFirst, unit: "ms", baseline: m.svgFirst, baselineName: "plain SVG polyline", target: "—" });
  figure({ name: named("time chart: one hover move"), value: m.oursHover, unit: "ms", baseline: m.uplotHover, baselineName: "uPlot cursor", target: "< 16 ms and ≤ 1× uPlot", max: 16, maxRatio: 1 });
  figure({ name: named("time chart: one hover move"), value: m.oursHover, unit: "ms", baseline: m.svgHover, baselineName: "plain SVG polyline", target: "—" });
}

async function map() {
  const runs = await repeat(async () => {
    const ours = await onPage("map", () => window.benchMap());
    const base = await onPage("map?part=react", () => window.benchMap());
    return { ...ours, reactAfterSheet: ours.react, react: base.react };
  });
  const m = medians(runs);
  const graph = "500 resources, 800 links";
  const react = "React alone, as many boxes and paths";
  figure({ name: named(`map: flow layout (${graph})`), value: m.flow, unit: "ms", baseline: m.react, baselineName: react, target: "—" });
  figure({ name: named("map: four-column layout"), value: m.wall, unit: "ms", baseline: m.react, baselineName: react, target: "—" });
  figure({ name: named("map: drawing the sheet"), value: m.sheet, unit: "ms", baseline: m.react, baselineName: react, target: "≤ 2.5× React alone", maxRatio: 2.5 });
  figure({ name: named("map: drawing the sheet"), value: m.sheet, unit: "ms", baseline: m.reactAfterSheet, baselineName: react + ", in the sheet's page after it", target: "—" });
  figure({
    name: named("map: pan/zoom step (median of 60, DOM)"),
    value: m.stepOurs,
    unit: "ms",
    baseline: m.stepPlain,
    baselineName: "same steps on 500 plain boxes",
    target: "< 16 ms",
    max: 16,
  });
}

async function widgets() {
  // Guarded and unguarded boards alternate within each run, so both see the same machine, and
  // take turns going first: the second fresh page of a pair runs 5–15 ms faster in Chromium.
  const runs = await repeat(async (i) => {
    const board = async (address) => {
      const r = await onPage(address, () => window.benchWidgets());
      if (r.errors.length) throw new Error(`${address}: ${r.errors[0]}`);
      return r;
    };
    const [ours, plain] =
      i % 2 === 0
        ? [await board("widgets"), await board("widgets?guards=off")]
        : [await board("widgets?guards=off"), await board("widgets")].reverse();
    const base = await onPage("frames-base", () => window.benchWidgets());
    const floor = await board("frames-floor");
    return { ours: ours.ms, plain: plain.ms, base: base.ms, floor: floor.ms };
  });
  const m = medians(runs);
  figure({
    name: named("custom widgets: board of 12 to every first result"),
    value: m.ours,
    unit: "ms",
    baseline: m.base,
    baselineName: "12 bare sandboxed frames",
    target: "≤ 2× bare frames",
    maxRatio: 2,
  });
  // What the frame design itself costs: the same frames drawing nothing, runtime and code ready.
  figure({
    name: named("custom widgets: 12 frames starting the runtime, drawing nothing"),
    value: m.floor,
    unit: "ms",
    baseline: m.base,
    baselineName: "12 bare sandboxed frames",
    target: "—",
  });
  figure({
    name: named("custom widgets: board of 12, time guards on"),
    value: m.ours,
    unit: "ms",
    baseline: m.plain,
    baselineName: "same board, guards off",
    target: "≤ 1.1× guards off",
    maxRatio: 1.1,
  });
}

async function health() {
  // Each in a fresh page of its own: both pay for their first run of React's code.
  const runs = await repeat(async () => {
    const { wall } = await onPage("health?part=wall", () => window.benchHealth());
    const { base } = await onPage("health?part=base", () => window.benchHealth());
    return { wall, base };
  });
  const m = medians(runs);
  figure({
    name: named("health wall: demo data drawn until idle"),
    value: m.wall,
    unit: "ms",
    baseline: m.base,
    baselineName: "React alone, 1,200 plain elements, each in a fresh page",
    target: "≤ 1.5× React alone",
    maxRatio: 1.5,
  });
}

const jobs = {
  demo: [demo, "demo: first generation of every series"],
  chart: [chart, "time chart"],
  map: [map, "map"],
  widgets: [widgets, "custom widgets: board of 12"],
  health: [health, "health wall"],
};
let failed = false;
for (const engine of engines()) {
  const make = engine === "window" ? windowEngine : chromiumEngine;
  named = (name) => `${name} — ${ENGINES[engine]}`;
  let e;
  try {
    e = await make();
  } catch (err) {
    failed = true;
    console.error(`bench pages (${ENGINES[engine]}): ${err?.stack ?? err}`);
    for (const [name, [, title]] of Object.entries(jobs)) if (want(name)) pending(named(title), reason(err), "—");
    continue;
  }
  onPage = e.onPage;
  try {
    for (const [name, [job, title]] of Object.entries(jobs)) {
      if (!want(name)) continue;
      try {
        await job();
      } catch (err) {
        failed = true;
        console.error(`bench ${name} (${ENGINES[engine]}): ${err?.stack ?? err}`);
        pending(named(title), reason(err), "—");
      }
    }
  } finally {
    await e.close();
  }
}
process.exit(failed ? 1 : 0);
