// The in-page half of the big-list figures, engine-neutral: `watchList` runs before the page's
// own scripts (an init script) and `scrollList` is evaluated after it painted. Each is a
// self-contained function taking one JSON argument, so Chromium (Playwright) and the desktop
// window (WebDriver, as source text) run the same code.

/** The screens measured with the big installation: where each lives, its items, its "more" control. */
export const LIST_SCREENS = [
  { key: "overview", label: "overview lanes, 10,000 projects", path: "/", items: ".cv-ov-lanes .cv-lanes > :not(.cv-windowed-spacer)" },
  { key: "projects", label: "/projects, 10,000 projects", path: "/projects", items: ".cv-projects .cv-lanes > :not(.cv-windowed-spacer)" },
  { key: "servers", label: "/servers, 2,000 servers", path: "/servers", items: ".cv-srv-grid > :not(.cv-windowed-spacer)" },
  { key: "alerts", label: "/alerts, 10,000 alerts", path: "/alerts", items: ".cv-alert-list > .cv-alert-row" },
  {
    key: "tasks",
    label: "tasks board, 5,000 tasks",
    path: "/projects/prj_lingxi/tasks",
    items: ".cv-task-grid > :not(.cv-windowed-spacer)",
    more: ".cv-task-more button",
  },
  {
    key: "sessions",
    label: "agent session list, 2,000 sessions",
    path: "/agent",
    items: ".cv-chat-history-list li.cv-chat-entry",
    more: ".cv-chat-history-more:not([disabled])",
  },
];

/**
 * Init script: notes when the first item matching `items` is on screen (the frame after it is in
 * the document), and every long task from then on (where the engine reports them).
 */
export function watchList({ items }) {
  if (window !== window.top) return;
  const w = window;
  const probe = (w.benchList = { firstPaint: null, longTasks: [], hasLongTasks: false });
  // An engine without long-task entries takes the observe call quietly, so ask what it supports.
  if (PerformanceObserver.supportedEntryTypes?.includes("longtask")) {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) probe.longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: "longtask", buffered: true });
    probe.hasLongTasks = true;
  }
  const check = () => {
    if (probe.firstPaint !== null || !document.querySelector(items)) return;
    mo.disconnect();
    requestAnimationFrame(() => {
      probe.firstPaint = performance.now();
    });
  };
  const mo = new MutationObserver(check);
  mo.observe(document, { childList: true, subtree: true });
}

/**
 * Scrolls the list holding `items` to its end and back in at most ~`steps` jumps a way, two
 * frames per jump, pressing `more` whenever the end shows one and waiting for lists that load
 * as they reach their end. Resolves to the first-paint time, the longest task after it (long
 * task entries, or the longest gap between frames where the engine has none) and the items seen.
 */
export async function scrollList({ items, more, steps = 80, settleMs = 1500 }) {
  const probe = window.benchList;
  const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
  const first = document.querySelector(items);
  if (!first || !probe || probe.firstPaint === null) throw new Error("the list never painted");
  const scrollable = (el) => {
    for (let p = el.parentElement; p; p = p.parentElement) {
      const y = getComputedStyle(p).overflowY;
      if ((y === "auto" || y === "scroll") && p.scrollHeight > p.clientHeight + 1) return p;
    }
    return document.scrollingElement;
  };
  let gap = 0;
  let last = await frame();
  const tick = async () => {
    const t = await frame();
    gap = Math.max(gap, t - last);
    last = t;
  };
  const seen = new Set();
  const note = () => document.querySelectorAll(items).forEach((el) => seen.add(el.textContent));
  const atEnd = (s) => s.scrollTop + s.clientHeight >= s.scrollHeight - 2;

  let scroller = scrollable(first);
  // The step follows the list's height: a list still growing from its first screenful (or
  // re-measuring its rows) would otherwise be walked in thousands of small jumps.
  const stepOf = (s) => Math.max(s.clientHeight, s.scrollHeight / steps);
  for (;;) {
    scroller.scrollTop = Math.min(scroller.scrollHeight, scroller.scrollTop + stepOf(scroller));
    await tick();
    await tick();
    note();
    if (!atEnd(scroller)) continue;
    // At the end: more to show or to load, or the real end.
    const button = more ? document.querySelector(more) : null;
    if (button) button.click();
    const height = scroller.scrollHeight;
    const until = performance.now() + (button || more ? settleMs : 0);
    while (scroller.scrollHeight === height && performance.now() < until) await tick();
    if (scroller.scrollHeight === height) break;
    scroller = scrollable(first.isConnected ? first : document.querySelector(items));
  }
  while (scroller.scrollTop > 0) {
    scroller.scrollTop = Math.max(0, scroller.scrollTop - stepOf(scroller));
    await tick();
    await tick();
  }
  const after = probe.longTasks.filter((t) => t.start >= probe.firstPaint);
  return {
    firstPaint: probe.firstPaint,
    longestTask: probe.hasLongTasks ? Math.max(0, ...after.map((t) => t.duration)) : gap,
    measure: probe.hasLongTasks ? "longtask" : "frame gap",
    seen: seen.size,
  };
}
