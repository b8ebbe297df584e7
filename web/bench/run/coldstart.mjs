// Host cold start: from spawning the process until the connect screen has painted (the host
// prints "first-paint" once its selector shows and two frames passed), against a bare
// WebKitGTK window loading a static page from a private scheme, under the same X display.
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { figure, medians, pending, reason, repeat, sleep } from "./lib.mjs";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const BIN = process.env.BENCH_BIN_DIR ?? path.join(ROOT, "build-bench/bin");
const LIMIT_MS = 30_000;
// Removed at the end: the web view's helper processes may still be writing as the host exits.
const homes = [];
const NO_PROBE = { WEBKIT_DISABLE_DMABUF_RENDERER: "1" };

function readdirSafe(dir) {
  try {
    return readdirSync(dir);
  } catch {
    return [];
  }
}

/**
 * Milliseconds from spawn to the "first-paint" line (`spawned`) and the page's own clock at
 * that paint (`inPage`, from its navigation start); the process then quits by itself.
 */
function firstPaint(exe, selector, extraEnv = {}) {
  const home = mkdtempSync(path.join(tmpdir(), "corvane-bench-start-"));
  const env = {
    ...process.env,
    CORVANE_BENCH_FIRST_PAINT: selector,
    // A first start: no saved window, no web data, no caches.
    XDG_CONFIG_HOME: path.join(home, "config"),
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    NO_AT_BRIDGE: "1",
    // The page asks for an update check 10 s after start; should a slow start get that far,
    // the request goes to a closed loopback port instead of the release places.
    HTTPS_PROXY: "http://127.0.0.1:9",
    HTTP_PROXY: "http://127.0.0.1:9",
    ALL_PROXY: "http://127.0.0.1:9",
    NO_PROXY: "127.0.0.1,localhost,::1",
    ...extraEnv,
  };
  return new Promise((resolve, reject) => {
    const t0 = performance.now();
    const child = spawn(exe, [], { env, stdio: ["ignore", "pipe", "pipe"] });
    let painted = null;
    let out = "";
    let err = "";
    child.stderr.on("data", (chunk) => (err += chunk));
    const timer = setTimeout(() => child.kill("SIGKILL"), LIMIT_MS);
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const line = /^first-paint (\d+(?:\.\d+)?)/m.exec(out);
      if (painted === null && line) painted = { spawned: performance.now() - t0, inPage: Number(line[1]) };
    });
    child.on("error", reject);
    child.on("exit", (code) => {
      clearTimeout(timer);
      homes.push(home);
      if (painted === null) reject(new Error(`${path.basename(exe)} exited (${code}) without a first paint: ${(out + err).trim()}`));
      else resolve(painted);
    });
  });
}

async function main() {
  if (!process.env.DISPLAY) throw new Error("cold start needs an X display (scripts/bench.sh starts Xvfb)");
  // A pause after each start lets the helper processes of the last one finish.
  const settled = async (result) => (await sleep(400), result);
  const gpu = readdirSafe("/dev/dri").some((name) => name.startsWith("renderD"));
  let runs;
  try {
    runs = await repeat(async () => {
      const host = await settled(await firstPaint(path.join(BIN, "corvane"), "form.cv-cf"));
      const bare = await settled(await firstPaint(path.join(BIN, "corvane_bench_window"), "#static"));
      // Started as the host starts its window: without compositing and, with no render node,
      // without WebKit's probe of the GPU buffer-sharing renderer.
      const cpu = await settled(
        await firstPaint(path.join(BIN, "corvane_bench_window"), "#static", { CORVANE_BENCH_NO_GPU: "1", ...(gpu ? {} : NO_PROBE) }),
      );
      // The same window still probing, as it started before the host skipped the probe.
      const probing = gpu
        ? cpu
        : await settled(await firstPaint(path.join(BIN, "corvane_bench_window"), "#static", { CORVANE_BENCH_NO_GPU: "1" }));
      return {
        host: host.spawned,
        bare: bare.spawned,
        cpu: cpu.spawned,
        probing: probing.spawned,
        hostPage: host.inPage,
        barePage: bare.inPage,
      };
    });
  } finally {
    for (const home of homes) rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
  const m = medians(runs);
  figure({
    name: "host cold start to the connect screen's first paint",
    value: m.host,
    unit: "ms",
    baseline: m.bare,
    baselineName: "bare WebKitGTK window, static page",
    target: "≤ 1.2×",
    maxRatio: 1.2,
  });
  figure({
    name: "host cold start, against the bare window painting as the host does",
    value: m.host,
    unit: "ms",
    baseline: m.cpu,
    baselineName: gpu
      ? "bare window without compositing"
      : "bare window without compositing or the GPU renderer probe (no GPU here: the host starts that way too)",
    target: "≤ 1.3× (the host's own and the page's cost on top of WebKitGTK)",
    maxRatio: 1.3,
  });
  if (!gpu) {
    figure({
      name: "host cold start, against the bare window without compositing that still probes the GPU renderer",
      value: m.host,
      unit: "ms",
      baseline: m.probing,
      baselineName: "bare window without compositing, probing the GPU buffer-sharing renderer",
      target: "— (what the host gains by skipping the probe)",
    });
  }
  figure({
    name: "host: page navigation to the connect screen's first paint",
    value: m.hostPage,
    unit: "ms",
    baseline: m.barePage,
    baselineName: "bare window's static page",
    target: "— (the page's share of the above)",
  });
}

try {
  await main();
} catch (err) {
  console.error("bench coldstart:", err?.stack ?? err);
  pending("host cold start", reason(err), "≤ 1.2×");
  process.exitCode = 1;
}
