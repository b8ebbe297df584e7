// Runaway page code in the real window, where display-code frames share the
// page's thread: a looping widget is stopped by its guard and the page keeps
// answering; a page frozen by code outside the guards, or whose web process
// grows past its memory limit, comes back in safe mode with every frame
// paused; "恢复运行" runs a frame again; a restart opens normally.
//
//   node safe_mode_test.mjs <corvane executable>
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { assert, makeHome, removeHome, requireDisplay, resultsDir, runChecks, Session, sleep, waitFor } from "./webdriver_lib.mjs";

const [exe] = requireDisplay("node safe_mode_test.mjs <corvane executable>");
const { home, env } = makeHome("corvane-safe-mode-");
// Small enough that the test's allocation reaches it quickly, large enough for the page.
env.CORVANE_TEST_WEB_MEMORY_LIMIT_MB = "900";
let session;

const PAUSED = "自定义组件已暂停：页面曾失去响应";
const NOTICE = "页面曾失去响应，已暂停自定义组件";
const DESIGN_FAILED = "自定义看板运行失败，已切换到默认布局。";

// Two demo shared boards whose page code draws the whole board: one loops forever.
const board = (token, code) => ({
  id: "shb_" + token,
  title: "看板 " + token,
  projectId: "prj_lingxi",
  origin: "",
  path: "/status#demo_" + token,
  enabled: true,
  tasks: false,
  widgetIds: ["w1", "w2"],
  serverIds: [],
  collectorIds: [],
  tiles: [],
  design: { code },
});
const BOARDS = [
  board("loop", "function Widget() { let n = 0; while (n >= 0) n++; return null; }"),
  board("calm", 'function Widget({ ctx }) { return <div id="drawn">看板已绘制</div>; }'),
];

const run = (...a) => session.run(...a);
const open = (path) => run(`window.__left = 1; location.assign(arguments[0])`, path);
// The address the current document was loaded from, as the host asked for it.
const loadedFrom = () => run(`return performance.getEntriesByType("navigation")[0]?.name || location.href`);
const visible = (css, text) =>
  run(
    `const [css, text] = arguments;
     return [...document.querySelectorAll(css)].some((e) => e.textContent.includes(text) && e.getClientRects().length > 0)`,
    css,
    text,
  );

// A query of its own makes every visit a new document, even from another board.
let visits = 0;
async function openBoard(token) {
  await open(`/status?visit=${++visits}#demo_` + token);
  await waitFor(`the board ${token}`, async () => (await run(`return !window.__left && location.hash`)) === "#demo_" + token, 20_000);
}

async function expectSafeMode(reason, limitMs) {
  await waitFor(`a reload in safe mode (${reason})`, async () => (await loadedFrom()).includes("safe-mode=" + reason), limitMs);
  await waitFor("the paused frame", () => visible(".cv-dcf-paused", PAUSED), 10_000);
  await waitFor("the notice", () => visible("body *", NOTICE), 5_000);
  const frames = await run(`return document.querySelectorAll("iframe").length`);
  assert(frames === 0, `${frames} display-code frame(s) ran in safe mode`);
  const address = await run(`return location.search`);
  assert(!address.includes("safe-mode"), `the address kept the flag: ${address}`);
}

async function frameText() {
  const frame = await session.find("css selector", 'iframe[title="自定义看板"]');
  await session.wd("POST", session.s("/frame"), { id: { "element-6066-11e4-a52e-4f735466cecf": frame } });
  try {
    return await run(`return document.getElementById("drawn")?.textContent || ""`);
  } finally {
    await session.wd("POST", session.s("/frame"), { id: null });
  }
}

// What the shell's probe reports every 300 ms (see watchdog.cpp). It also acts: once the
// paused board has been reported it presses "恢复运行", and once that frame has drawn it
// allocates without bound until the web process reaches its memory limit.
const PROBE = `(() => {
  const p = (window.__probe ??= { step: 0, results: [] });
  if (!p.listening) {
    p.listening = true;
    addEventListener("message", (e) => { if (e.data && e.data.type === "widget-result") p.results.push(e.data.error); });
  }
  const from = performance.getEntriesByType("navigation")[0]?.name || "";
  const shown = (css, text) => [...document.querySelectorAll(css)].filter((e) => e.textContent.includes(text) && e.getClientRects().length > 0).length;
  const state = { from, search: location.search, step: p.step, paused: shown(".cv-dcf-paused", ${JSON.stringify(PAUSED)}),
    notice: shown("body *", ${JSON.stringify(NOTICE)}) > 0, frames: document.querySelectorAll("iframe").length, results: p.results.slice() };
  if (from.includes("safe-mode=unresponsive")) {
    if (p.step === 0 && state.paused && state.notice) p.step = 1;
    else if (p.step === 1) { document.querySelector(".cv-dcf-paused button")?.click(); p.step = 2; }
    else if (p.step === 2 && p.results.includes("")) {
      p.step = 3;
      const keep = (window.__keep = []);
      setInterval(() => { for (let i = 0; i < 4; i++) keep.push(new Float64Array(1 << 20).fill(Math.random())); }, 50);
    }
  }
  return state;
})()`;
const probeLog = join(home, "probe.log");
env.CORVANE_TEST_PAGE_PROBE = PROBE;
env.CORVANE_TEST_PAGE_PROBE_LOG = probeLog;
const probes = () => {
  try {
    return readFileSync(probeLog, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
  } catch {
    return [];
  }
};
const probeUntil = (what, test, limitMs) => waitFor(what, () => probes().find(test) ?? null, limitMs);

function screenshot(name) {
  const file = join(resultsDir(), name);
  execFileSync("import", ["-window", "root", file]);
  return file;
}

const start = async () => {
  session = await Session.start({ exe, env });
  await session.pageReady();
};

const checks = [
  ["the demo connection opens", async () => {
    await open("/?demo");
    await waitFor("the demo connection", () => run(`return !window.__left && !!localStorage.getItem("cv.active")`), 20_000);
    await run(`localStorage.setItem("cv.demo.shares", JSON.stringify(arguments[0]))`, BOARDS);
  }],

  ["a board with a looping widget keeps the page answering within 2 s, then shows its built-in layout", async () => {
    await openBoard("loop");
    const end = Date.now() + 4000;
    let slowest = 0;
    while (Date.now() < end) {
      const t0 = Date.now();
      await run(`return 1`);
      slowest = Math.max(slowest, Date.now() - t0);
      await sleep(100);
    }
    assert(slowest < 2000, `a script call took ${slowest} ms while the widget looped`);
    await waitFor("the built-in layout", () => visible(".cv-pb-design-failed", DESIGN_FAILED), 10_000);
  }],

  ["a confirm dialog left open is no hang: the page stays", async () => {
    await run(`window.__stay = 1; setTimeout(() => { window.__answer = confirm("继续？"); }, 50); return 1`);
    // No driver call meanwhile: the driver would answer the dialog itself.
    await sleep(7500);
    await session.wd("POST", session.s("/alert/accept"), {});
    await waitFor("the answered dialog", () => run(`return window.__stay === 1 && window.__answer === true`));
  }],

  ["a page frozen outside the guards is reloaded in safe mode within 10 s, paused, with the notice", async () => {
    await openBoard("calm");
    await waitFor("the drawn board", async () => (await frameText()) === "看板已绘制", 20_000);
    await run(`setTimeout(() => { for (;;) {} }, 100); return 1`);
    // The driver ends its session with the web process; from here the probe reports.
    const seen = await probeUntil("the page in safe mode", (s) => s.from.includes("safe-mode=unresponsive") && s.paused && s.notice, 10_000);
    assert(seen.frames === 0 && !seen.search.includes("safe-mode"), `safe mode: ${JSON.stringify(seen)}`);
    console.log(`      screenshot: ${screenshot("safe-mode.png")}`);
  }],

  ["\"恢复运行\" runs that frame again", async () => {
    const s = await probeUntil("the frame drawn after resuming", (s) => s.step >= 2 && s.frames === 1 && s.results.includes(""), 20_000);
    assert(s.paused === 0, `still paused: ${JSON.stringify(s)}`);
  }],

  ["a web process over its memory limit is recovered the same way", async () => {
    await probeUntil("a reload in safe mode after the memory limit", (s) => s.from.includes("safe-mode=memory") && s.paused && s.notice, 90_000);
  }],

  ["a restart with the same connection opens normally", async () => {
    await session.close();
    await start();
    await waitFor("the saved connection", () => run(`return !!localStorage.getItem("cv.active") && location.pathname !== "/connect"`), 20_000);
    assert(!(await loadedFrom()).includes("safe-mode"), "the restart opened in safe mode");
    await openBoard("calm");
    await waitFor("the drawn board after the restart", async () => (await frameText()) === "看板已绘制", 20_000);
    assert(!(await visible("body *", NOTICE)), "the notice showed after a normal start");
  }],
];

await runChecks({
  setup: start,
  checks,
  teardown: async () => {
    await session?.close();
    removeHome(home);
  },
});
