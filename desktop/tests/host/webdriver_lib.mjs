// Shared pieces of the window tests driven through WebKitGTK's WebDriver:
// a throwaway profile, the driver and its session, page helpers, a check
// runner that always tears everything down, and loopback-only helpers.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function assert(cond, message) {
  if (!cond) throw new Error(message);
}

export async function waitFor(what, probe, timeoutMs = 10_000) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try {
      const value = await probe();
      if (value) return value;
      last = value;
    } catch (err) {
      // The page may be between documents; keep asking until the limit.
      last = `error: ${err.message}`;
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once("error", reject);
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// The driver starts the program and the program its web processes; find
// them all so that none outlives the test.
export function descendantsOf(root) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {}
  }
  const out = [];
  const walk = (pid) => {
    for (const [child, parent] of parents) {
      if (parent === pid) {
        out.push(child);
        walk(child);
      }
    }
  };
  walk(root);
  return out;
}

export function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return null;
  }
}

// Command line of a process as a list, or null once it is gone.
export function cmdlineOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").slice(0, -1);
  } catch {
    return null;
  }
}

export function requireDisplay(usage, argc = 1) {
  const args = process.argv.slice(2);
  if (args.length < argc || !args.slice(0, argc).every((a) => existsSync(a))) {
    console.error(`usage: ${usage}`);
    process.exit(2);
  }
  if (!process.env.DISPLAY) {
    console.error("FAIL: DISPLAY is not set; run under Xvfb (scripts/test.sh starts one)");
    process.exit(1);
  }
  return args;
}

// A fresh profile so that no window state, storage or cache leaks between runs.
export function makeHome(prefix) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  const env = {
    ...process.env,
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    NO_AT_BRIDGE: "1",
    // A bus that is not there: without one GLib would autolaunch a session
    // bus (and the accessibility bus after it) that outlives the test.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, "no-session-bus")}`,
  };
  delete env.WAYLAND_DISPLAY;
  return { home, env };
}

export function resultsDir() {
  const dir = process.env.CORVANE_TEST_RESULTS || "/tmp";
  mkdirSync(dir, { recursive: true });
  return dir;
}

export class Session {
  constructor(base) {
    this.base = base;
    this.id = null;
    this.driver = null;
  }

  // Starts WebKitWebDriver on a free loopback port and a session whose
  // browser is `exe` (run with --automation).
  // `cwd` is the driver's working folder, which the program inherits.
  static async start({ exe, env, args = ["--automation"], capabilities = {}, browserOptions = {}, cwd }) {
    const port = await freePort();
    const session = new Session(`http://127.0.0.1:${port}`);
    const driverBin = process.env.CORVANE_WEBDRIVER || "/usr/bin/WebKitWebDriver";
    session.driver = spawn(driverBin, [`--port=${port}`, "--host=local"], { env, cwd, stdio: ["ignore", "inherit", "inherit"] });
    await waitFor("WebKitWebDriver", async () => (await session.wd("GET", "/status")).ready, 20_000);
    const created = await session.wd("POST", "/session", {
      capabilities: {
        alwaysMatch: { ...capabilities, "webkitgtk:browserOptions": { binary: exe, args, ...browserOptions } },
      },
    });
    session.id = created.sessionId;
    await session.wd("POST", session.s("/timeouts"), { script: 20_000, pageLoad: 30_000, implicit: 0 });
    return session;
  }

  async wd(method, path, body) {
    const res = await fetch(`${this.base}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(60_000),
    });
    const json = await res.json().catch(() => ({}));
    if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(json.value ?? json)}`);
    return json.value;
  }

  s(path) {
    return `/session/${this.id}${path}`;
  }

  run(script, ...args) {
    return this.wd("POST", this.s("/execute/sync"), { script, args });
  }

  runAsync(script, ...args) {
    return this.wd("POST", this.s("/execute/async"), { script, args });
  }

  // Settles the promise of a bridge call into {ok, value | error}.
  call(name, ...args) {
    return this.runAsync(
      `const done = arguments[arguments.length - 1];
       window.corvane.call(...arguments[0]).then(
         (value) => done({ ok: true, value, keys: value && typeof value === "object" ? Object.keys(value) : null }),
         (err) => done({ ok: false, error: String(err && err.message || err) }));`,
      [name, ...args],
    );
  }

  url() {
    return this.wd("GET", this.s("/url"));
  }

  // The page loaded from the private origin and the application mounted.
  async pageReady(timeoutMs = 20_000) {
    await waitFor("the page", async () => (await this.url()).startsWith("corvane://localhost/"), timeoutMs);
    await waitFor("the document", () => this.run(`return document.readyState === "complete" && !!window.corvane`), timeoutMs);
  }

  async find(using, value) {
    const el = await this.wd("POST", this.s("/element"), { using, value });
    return Object.values(el)[0];
  }

  // The first visible element matching a CSS selector whose text contains `text`.
  async waitForElement(what, css, text = "", timeoutMs = 10_000) {
    return waitFor(
      what,
      async () => {
        const el = await this.run(
          `const [css, text] = arguments;
           return [...document.querySelectorAll(css)].find((e) => e.textContent.includes(text) && e.getClientRects().length > 0) || null;`,
          css,
          text,
        );
        return el ? Object.values(el)[0] : null;
      },
      timeoutMs,
    );
  }

  // The page's update dialog: its heading, and a press on one of its buttons.
  updateHeading() {
    return this.run(`return document.querySelector(".cv-update-heading")?.textContent ?? null`);
  }

  waitForUpdateHeading(h, timeoutMs = 15_000) {
    return waitFor(`the dialog "${h}"`, async () => (await this.updateHeading()) === h, timeoutMs);
  }

  async pressUpdateButton(label) {
    await this.click(await this.waitForElement(`the button "${label}"`, ".cv-update-dialog button", label));
  }

  click(element) {
    return this.wd("POST", this.s(`/element/${element}/click`), {});
  }

  async type(element, text) {
    await this.wd("POST", this.s(`/element/${element}/clear`), {});
    await this.wd("POST", this.s(`/element/${element}/value`), { text });
  }

  // Key presses through the driver, so they arrive as real input events.
  // `chord` is a list of keys held together, e.g. [CTRL, "+"].
  async keys(chord) {
    const down = chord.map((value) => ({ type: "keyDown", value }));
    const up = [...chord].reverse().map((value) => ({ type: "keyUp", value }));
    await this.wd("POST", this.s("/actions"), { actions: [{ type: "key", id: "keyboard", actions: [...down, ...up] }] });
    await this.wd("DELETE", this.s("/actions"));
  }

  async screenshot(name) {
    // Let the latest DOM change reach the screen first.
    await this.runAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50)))`);
    const png = await this.wd("GET", this.s("/screenshot"));
    const file = join(resultsDir(), name);
    writeFileSync(file, Buffer.from(png, "base64"));
    return file;
  }

  // The program and its web processes, as they are now.
  programs() {
    return this.driver ? descendantsOf(this.driver.pid) : [];
  }

  // The program the driver started (its direct child), or undefined.
  programPid() {
    return this.programs().find((pid) => parentOf(pid) === this.driver.pid);
  }

  async close() {
    const programs = this.programs();
    if (this.id) await this.wd("DELETE", this.s("")).catch(() => {});
    this.id = null;
    if (!this.driver) return;
    const driver = this.driver;
    this.driver = null;
    driver.kill("SIGTERM");
    await Promise.race([new Promise((r) => driver.once("exit", r)), sleep(5000)]);
    if (driver.exitCode === null && driver.signalCode === null) driver.kill("SIGKILL");
    for (const pid of programs) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
    const end = Date.now() + 10_000;
    while (programs.some((pid) => existsSync(`/proc/${pid}`)) && Date.now() < end) await sleep(100);
  }
}

export const CTRL = "\uE009";

// Runs named checks in order, printing one line each; `setup` runs first and
// `teardown` always; `context` adds what helps to read a failure. Exits with
// status 1 when anything failed.
export async function runChecks({ setup, checks, teardown, context }) {
  const extra = () => {
    try {
      const c = context?.();
      return c ? ` [${c}]` : "";
    } catch {
      return "";
    }
  };
  let passed = 0;
  let failed = 0;
  try {
    if (setup) await setup();
    for (const [name, check] of checks) {
      try {
        await check();
        passed++;
        console.log(`ok    ${name}`);
      } catch (err) {
        failed++;
        console.log(`FAIL  ${name}: ${err.message}${extra()}`);
      }
    }
  } catch (err) {
    failed++;
    console.log(`FAIL  setup: ${err.message}`);
  } finally {
    try {
      if (teardown) await teardown();
    } catch (err) {
      failed++;
      console.log(`FAIL  teardown: ${err.message}`);
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

export function removeHome(home) {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
}

// A throwaway CA and a certificate for 127.0.0.1 signed by it, made with the
// openssl command in `dir`: {ca, cert, key} as PEM file paths.
export function makePki(dir) {
  mkdirSync(dir, { recursive: true });
  const f = (n) => join(dir, n);
  const ssl = (...args) => execFileSync("openssl", args, { stdio: ["ignore", "ignore", "pipe"] });
  ssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", f("ca.key"),
    "-out", f("ca.pem"), "-days", "2", "-subj", "/CN=Corvane test CA",
    "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign");
  ssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", f("key.pem"),
    "-out", f("req.csr"), "-subj", "/CN=127.0.0.1");
  writeFileSync(f("ext.cnf"), "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n");
  ssl("x509", "-req", "-in", f("req.csr"), "-CA", f("ca.pem"), "-CAkey", f("ca.key"), "-CAcreateserial",
    "-out", f("cert.pem"), "-days", "2", "-extfile", f("ext.cnf"));
  return { ca: f("ca.pem"), cert: f("cert.pem"), key: f("key.pem") };
}
