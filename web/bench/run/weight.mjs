// Page weight: the JavaScript and CSS (gzip) the page fetches before its first paint on
// "/connect" and on "/", against React alone and against one @grafana/ui time series; every
// screen but the connect screen and the frame must bring code of its own; the display-code
// runtime stays out of the initial load.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { figure as put, launchBrowser, newPage, pending, reason, serveDir, sleep } from "./lib.mjs";
import { WEB_DIST, apiGet, connectionInit, startPanel } from "./panel.mjs";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const PAGES = process.env.BENCH_PAGES_DIR ?? path.join(ROOT, "build-bench/pages");

// Sizes do not vary from run to run: one measurement each.
const figure = (f) => put({ ...f, runs: 1 });
const gz = (buf) => gzipSync(buf, { level: 9 }).length;
const kib = (n) => n / 1024;
const isCode = (p) => p.endsWith(".js") || p.endsWith(".css");

/** Script and style sheet paths fetched before the first contentful paint, and all of them. */
async function fetched(browser, url, { ready, init } = {}) {
  const p = await newPage(browser, init ?? {});
  try {
    await p.page.goto(url, { waitUntil: "load" });
    if (ready) await p.page.waitForSelector(ready, { timeout: 20_000 });
    await p.page.waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length > 0, null, { timeout: 20_000 });
    await sleep(800);
    return await p.page.evaluate(() => {
      const fcp = performance.getEntriesByName("first-contentful-paint")[0].startTime;
      const all = performance.getEntriesByType("resource").map((e) => ({ path: new URL(e.name).pathname, start: e.startTime }));
      return { before: all.filter((e) => e.start < fcp).map((e) => e.path), all: all.map((e) => e.path) };
    });
  } finally {
    await p.close();
  }
}

function weigh(root, paths) {
  const files = [...new Set(paths.filter(isCode))];
  return { files, gzip: files.reduce((sum, p) => sum + gz(readFileSync(path.join(root, p))), 0) };
}

const browser = await launchBrowser();
const { standin } = await startPanel();
const floorServer = await serveDir(path.join(PAGES, "floor"));
const grafanaServer = await serveDir(path.join(PAGES, "grafana"));
// An empty or missing build of a baseline page fails its load below, and with it the job.
const distServer = await serveDir(WEB_DIST);
const conn = connectionInit(standin);
let failed = false;
try {
  const floor = weigh(path.join(PAGES, "floor"), (await fetched(browser, floorServer.url + "/floor.html", { ready: "p" })).before);
  const grafana = weigh(
    path.join(PAGES, "grafana"),
    (await fetched(browser, grafanaServer.url + "/grafana.html", { ready: "canvas" })).before,
  );
  const connect = weigh(WEB_DIST, (await fetched(browser, distServer.url + "/connect", { ready: "form.cv-cf" })).before);
  const home = weigh(WEB_DIST, (await fetched(browser, standin.url + "/", { ready: ".cv-lanes", init: conn })).before);

  const common = { unit: "KiB", baseline: kib(floor.gzip), baselineName: "React + ReactDOM alone", target: "≤ 3× the floor", maxRatio: 3 };
  // The files go to the JSON only, for finding what made a load heavy.
  figure({ name: `page weight: "/connect" before first paint (gzip, ${connect.files.length} files)`, value: kib(connect.gzip), ...common, files: connect.files });
  figure({ name: `page weight: "/" before first paint (gzip, ${home.files.length} files)`, value: kib(home.gzip), ...common, files: home.files });
  figure({
    name: 'page weight: "/connect" before first paint',
    value: kib(connect.gzip),
    unit: "KiB",
    baseline: kib(grafana.gzip),
    baselineName: "one time series with @grafana/ui",
    target: "—",
  });

  // Each screen must fetch code that "/connect" did not; a screen that fetches nothing new
  // came with the initial load.
  const overview = await apiGet(standin, "/api/overview");
  const servers = await apiGet(standin, "/api/servers");
  const projectId = overview.projects?.[0]?.project?.id;
  const serverId = (Array.isArray(servers) ? servers : servers.servers ?? [])[0]?.id;
  const screens = ["/", "/projects", "/servers", "/alerts", "/agent", "/settings", "/boards"];
  if (projectId) screens.push("/projects/" + projectId);
  if (serverId) screens.push("/servers/" + serverId);
  const initial = new Set(connect.files);
  const inInitial = [];
  for (const screen of screens) {
    const got = await fetched(browser, standin.url + screen, { ready: "main, [role=main], .cv-frame, body", init: conn });
    await sleep(700);
    const own = got.all.filter((p) => isCode(p) && !initial.has(p));
    if (!own.length) inInitial.push(screen);
  }
  figure({
    name: "screens that came with the initial load",
    value: inInitial.length,
    unit: "screens",
    baseline: screens.length,
    baselineName: "screens checked",
    target: "0: all on demand" + (inInitial.length ? " (" + inInitial.join(" ") + ")" : ""),
    max: 0,
  });

  // The display-code runtime: the frame's script and the page-side compiler (with the guards'
  // parser), chunks of their own fetched the first time a frame is shown.
  const assets = readdirSync(path.join(WEB_DIST, "assets")).filter((f) => f.endsWith(".js"));
  const runtime = assets.find((f) => f.includes("cv-display-runtime"));
  const compiler = assets.find((f) => f.startsWith("translate-"));
  if (runtime) {
    const files = [runtime, compiler].filter(Boolean).map((f) => "/assets/" + f);
    const out = files.some((file) => initial.has(file) || home.files.includes(file));
    figure({
      name: `custom widgets: display runtime (gzip, ${files.length} chunks)`,
      value: kib(files.reduce((sum, file) => sum + gz(readFileSync(path.join(WEB_DIST, file))), 0)),
      unit: "KiB",
      baseline: kib(floor.gzip),
      baselineName: "React + ReactDOM alone",
      target: "out of the initial load" + (out ? " (it is in it)" : ""),
      ok: !out,
      files,
    });
  } else {
    figure({ name: "custom widgets: display runtime (gzip)", pending: "no runtime chunk in the built page", target: "out of the initial load" });
  }
} catch (err) {
  failed = true;
  console.error("bench weight:", err?.stack ?? err);
  pending("page weight", reason(err), "≤ 3× the floor");
} finally {
  await browser.close();
  await Promise.all([standin.close(), floorServer.close(), grafanaServer.close(), distServer.close()]);
}
process.exit(failed ? 1 : 0);
