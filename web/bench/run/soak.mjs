// Soak: two desktop windows side by side on "/" for SOAK_MINUTES (30): one connected to the
// stand-in streaming 50 events a second, one on the demo data. The figure is the growth of
// each window's web process resident memory from minute 5 (a sixth of a shorter run) to the end.
import { figure, median, pending, reason, sleep } from "./lib.mjs";
import { apiGet, connectionInit, startPanel, streamEvents } from "./panel.mjs";
import { ENGINES, HostWindow, callSource } from "./window.mjs";

const MINUTES = Math.max(1, Number(process.env.SOAK_MINUTES ?? 30) || 30);
const FROM_MIN = Math.min(5, MINUTES / 6);
const PER_SECOND = 50;
const TICK_MS = 100;
const SAMPLE_MS = 10_000;
// Each end is the median of the samples within this span, so one garbage collection does not decide it.
const SPAN_MS = 60_000;
const TARGET_MB = 10;

function useDemo() {
  if (window !== window.top) return;
  localStorage.setItem("cv.active", "demo");
}

async function main() {
  const { standin } = await startPanel();
  const overview = await apiGet(standin, "/api/overview");
  const ids = (overview.projects ?? []).map((s) => s.project.id).filter(Boolean);
  const list = streamEvents(ids, 4000);
  const conn = connectionInit(standin);
  const windows = [];
  let pushing = null;
  try {
    const stream = await HostWindow.start({ init: callSource(conn.init, conn.initArg) });
    windows.push(stream);
    const demo = await HostWindow.start({ init: callSource(useDemo) });
    windows.push(demo);
    for (const w of windows) {
      await w.goto("/");
      await w.waitFor("the overview's lanes", () => !!document.querySelector(".cv-lanes"));
    }
    await standin.waitForStreams(1, 20_000);

    let sent = 0;
    const started = Date.now();
    pushing = setInterval(() => {
      const due = Math.floor(((Date.now() - started) / 1000) * PER_SECOND);
      for (; sent < due; sent++) standin.push(list[sent % list.length]);
    }, TICK_MS);

    const samples = { stream: [], demo: [] };
    const end = started + MINUTES * 60_000;
    for (let next = started; next <= end; next += SAMPLE_MS) {
      await sleep(Math.max(0, next - Date.now()));
      const at = Date.now() - started;
      samples.stream.push({ at, kb: stream.rssKb() });
      samples.demo.push({ at, kb: demo.rssKb() });
      if (!stream.webProcesses().length || !demo.webProcesses().length) throw new Error("a window lost its web process");
    }
    if (standin.streamCount() < 1) throw new Error("the stream window's live stream closed");

    const from = FROM_MIN * 60_000;
    const to = MINUTES * 60_000;
    const around = (list, t) => median(list.filter((s) => Math.abs(s.at - t) <= SPAN_MS / 2).map((s) => s.kb));
    const growthMb = (list) => (around(list, to) - around(list, from)) / 1024;
    const span = `minute ${Number(FROM_MIN.toFixed(1))} to ${MINUTES}`;
    figure({
      runs: 1,
      name: `soak: web process memory growth, ${span}, stream of ${PER_SECOND} events/s (${sent} sent) — ${ENGINES.window}`,
      value: growthMb(samples.stream),
      unit: "MB",
      baseline: growthMb(samples.demo),
      baselineName: "same window on the demo data",
      target: `≤ ${TARGET_MB} MB`,
      max: TARGET_MB,
    });
    figure({
      runs: 1,
      name: `soak: web process memory at minute ${MINUTES}, stream — ${ENGINES.window}`,
      value: around(samples.stream, to) / 1024,
      unit: "MB",
      baseline: around(samples.demo, to) / 1024,
      baselineName: "demo data",
      target: "—",
    });
  } finally {
    if (pushing) clearInterval(pushing);
    for (const w of windows) await w.close();
    await standin.close();
  }
}

try {
  await main();
} catch (err) {
  console.error("bench soak:", err?.stack ?? err);
  pending(`soak — ${ENGINES.window}`, reason(err), `≤ ${TARGET_MB} MB`);
  process.exitCode = 1;
}
