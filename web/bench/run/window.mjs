// The desktop window as a bench engine: the bench copy of the host driven through WebKitGTK's
// WebDriver, bench pages served on its own page origin (corvane://localhost/bench/...), an
// optional script run before the page's own, and the web process read from /proc.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Session, cmdlineOf, makeHome } from "../../../desktop/tests/host/webdriver_lib.mjs";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const BIN = process.env.BENCH_BIN_DIR ?? path.join(ROOT, "build-bench/bin");
const PAGES = process.env.BENCH_PAGES_DIR ?? path.join(ROOT, "build-bench/pages");
export const ORIGIN = "corvane://localhost";

/** The engine labels figure names carry. */
export const ENGINES = { chromium: "Chromium", window: "desktop window, WebKitGTK" };

/** Engines asked for with BENCH_ENGINES (both when unset). */
export function engines() {
  const asked = (process.env.BENCH_ENGINES ?? "chromium,window").split(",").map((s) => s.trim());
  return Object.keys(ENGINES).filter((e) => asked.includes(e));
}

/** `fn` as source that calls it with `arg` (what Playwright does with init scripts). */
export function callSource(fn, arg) {
  return `(${fn})(${arg === undefined ? "" : JSON.stringify(arg)});`;
}

/** CPU nanoseconds the thread has run (schedstat), falling back to utime + stime. */
function threadCpuMs(pid, tid) {
  try {
    return Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").split(" ")[0]) / 1e6;
  } catch {}
  try {
    const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8");
    const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return ((Number(f[11]) + Number(f[12])) * 1000) / 100;
  } catch {
    return NaN;
  }
}

function rssKb(pid) {
  try {
    return Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? NaN);
  } catch {
    return NaN;
  }
}

export class HostWindow {
  /** Starts the window; `init` (source text) runs at document start in the top document. */
  static async start({ init } = {}) {
    if (!process.env.DISPLAY) throw new Error("the desktop window needs an X display (scripts/bench.sh starts Xvfb)");
    const w = new HostWindow();
    const { home, env } = makeHome("corvane-bench-window-");
    w.home = home;
    env.CORVANE_BENCH_PAGES = PAGES;
    // The web process module that reads the JavaScript heap (desktop/bench/heap_probe.cpp).
    env.CORVANE_BENCH_WEB_EXTENSIONS = path.join(BIN, "../bench-extensions");
    // The page language Chromium runs with too; a bare "C" locale is no language tag.
    env.LANG = "zh_CN.UTF-8";
    delete env.LC_ALL;
    // The page asks for an update check after start; that request goes to a closed loopback port.
    Object.assign(env, { HTTPS_PROXY: "http://127.0.0.1:9", HTTP_PROXY: "http://127.0.0.1:9", NO_PROXY: "127.0.0.1,localhost,::1" });
    if (init) {
      const dir = mkdtempSync(path.join(tmpdir(), "corvane-bench-init-"));
      w.initDir = dir;
      env.CORVANE_BENCH_INIT_SCRIPT = path.join(dir, "init.js");
      writeFileSync(env.CORVANE_BENCH_INIT_SCRIPT, init);
    }
    try {
      w.session = await Session.start({ exe: path.join(BIN, "corvane"), env });
      await w.session.pageReady(30_000);
    } catch (err) {
      await w.close();
      throw err;
    }
    return w;
  }

  /** Loads `address` ("/..." on the page origin) and waits for its load event. */
  async goto(address) {
    await this.session.wd("POST", this.session.s("/url"), { url: ORIGIN + address });
  }

  /** A bench page ("name" or "name?query") from the bench build. */
  gotoBench(address) {
    const [name, query] = address.split("?");
    return this.goto(`/bench/${name}/${name}.html${query ? "?" + query : ""}`);
  }

  /** Runs `fn(arg)` in the page and settles with its (awaited) result. */
  async evaluate(fn, arg) {
    const r = await this.session.runAsync(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${fn})(arguments[0])).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (err) => done({ ok: false, error: String(err) + " " + String(err && err.stack) }));`,
      arg === undefined ? null : arg,
    );
    if (!r.ok) throw new Error(r.error);
    return r.value;
  }

  /** Polls `fn(arg)` in the page until it is truthy. */
  async waitFor(what, fn, arg, timeoutMs = 30_000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      try {
        const v = await this.evaluate(fn, arg);
        if (v) return v;
      } catch {}
      if (Date.now() > end) {
        const at = await this.evaluate(() => location.pathname).catch(() => "?");
        throw new Error(`timed out waiting for ${what} in the desktop window (on ${at})`);
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  /** The window's web processes (pids), as they are now. */
  webProcesses() {
    return this.session.programs().filter((pid) => /WebKitWebProcess$/.test(cmdlineOf(pid)?.[0] ?? ""));
  }

  /** CPU time the main threads of the web processes have used so far. */
  mainThreadMs() {
    return this.webProcesses().reduce((sum, pid) => sum + threadCpuMs(pid, pid), 0);
  }

  /** The top document's JavaScript heap in MB, or null when the probe module is not loaded. */
  async jsHeapMb() {
    const bytes = await this.evaluate(() => (typeof window.__cvJsHeap === "function" ? window.__cvJsHeap() : null));
    return typeof bytes === "number" && bytes > 0 ? bytes / 2 ** 20 : null;
  }

  /** Resident memory of the web processes, in kB. */
  rssKb() {
    return this.webProcesses().reduce((sum, pid) => sum + rssKb(pid), 0);
  }

  async close() {
    await this.session?.close();
    this.session = null;
    for (const dir of [this.home, this.initDir]) {
      if (dir) rmSync(dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
    }
  }
}
