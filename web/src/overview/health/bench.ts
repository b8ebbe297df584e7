// Benchmark hooks: draw the health wall with the demo data until the page is idle; and, as the
// baseline of the same run, React alone drawing as many plain elements.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { MemoryRouter } from "react-router";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { createDemoService } from "../../demo/service";
import { memoryStorage } from "../../demo/world";
import type { RepositoryLink, ServerRecord } from "../../infrastructure/map";
import type { Sample } from "../../infrastructure/charts";
import type { Overview, WidgetRecord } from "../types";
import type { TopologyAnswer } from "./globalMap";
import { HealthWall, type LiveEntry, type WallProps } from "./HealthView";
import type { LiveServer } from "./queries";
import { answerPoints, boardSources, needsDayBoard, topologySources } from "./traffic";

const clock = () => (typeof performance !== "undefined" ? performance.now() : Date.now());
const frame = () =>
  new Promise<void>((resolve) => (typeof requestAnimationFrame === "function" ? requestAnimationFrame(() => resolve()) : setTimeout(resolve, 16)));

/** Resolves once the element has not changed for two frames in a row. */
async function settled(el: HTMLElement, limitMs = 5_000): Promise<void> {
  let changed = true;
  const watch = new MutationObserver(() => (changed = true));
  watch.observe(el, { subtree: true, childList: true, attributes: true, characterData: true });
  const until = clock() + limitMs;
  try {
    let quiet = 0;
    while (quiet < 2 && clock() < until) {
      changed = false;
      await frame();
      quiet = changed ? 0 : quiet + 1;
    }
  } finally {
    watch.disconnect();
  }
}

const NO_LINKS: readonly RepositoryLink[] = [];

/** Everything the wall shows, asked of a fresh demo data service (not timed). */
export async function demoWallProps(): Promise<WallProps> {
  const demo = createDemoService({ delay: 0, storage: memoryStorage() });
  const ask = <T>(method: "GET" | "POST", path: string, body?: unknown) => demo.request(method, path, body) as Promise<T>;
  const now = Date.now();
  const overview = await ask<Overview>("GET", "/api/overview");
  const servers = await ask<ServerRecord[]>("GET", "/api/servers");
  const summaries = overview.projects ?? [];
  const topologies = await Promise.all(summaries.map((s) => ask<TopologyAnswer>("GET", `/api/projects/${encodeURIComponent(s.project.id)}/topology`)));
  const lives: LiveEntry[] = await Promise.all(
    servers.map(async (s) => {
      const data = await ask<LiveServer>("POST", `/api/servers/${encodeURIComponent(s.id)}/live`, {});
      return { data, failed: false, dataAt: now };
    }),
  );
  const board = needsDayBoard(overview.board) ? await ask<WidgetRecord[]>("GET", "/api/boards/overview?range=24h") : overview.board;
  const known = boardSources(board);
  const wanted = topologySources(summaries, new Map(summaries.map((s, i) => [s.project.id, topologies[i]])), known);
  const fetched = await Promise.all(
    wanted.map(async (s) => ({
      ...s,
      points: answerPoints(await ask<unknown>("GET", `/api/metrics?project=${encodeURIComponent(s.project)}&metric=${encodeURIComponent(s.metric)}&range=24h&points=86400`)) as Sample[],
    })),
  );
  return {
    now,
    overview,
    servers,
    error: null,
    offline: false,
    loading: false,
    topologies,
    topologyFailed: false,
    lives,
    traffic: { sources: [...known, ...fetched], loading: false, failed: false },
    // Git links are not part of the wall's cost: the cards carry none.
    repositoryLinks: NO_LINKS,
  };
}

function mount(width: number) {
  const host = document.createElement("div");
  host.style.width = width + "px";
  document.body.appendChild(host);
  return host;
}

/** Draws the wall with the demo data at `width` px until idle; returns elapsed ms. */
export async function benchHealthWall(width = 1600): Promise<number> {
  const props = await demoWallProps();
  const client = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity, retry: false } } });
  const host = mount(width);
  const root = createRoot(host);
  try {
    const t0 = clock();
    flushSync(() =>
      root.render(createElement(QueryClientProvider, { client }, createElement(MemoryRouter, null, createElement(HealthWall, props)))),
    );
    await settled(host);
    return clock() - t0;
  } finally {
    root.unmount();
    host.remove();
    client.clear();
  }
}

/** Baseline: React alone drawing `elements` plain elements until idle; returns elapsed ms. */
export async function benchHealthBaseline(elements = 1200, width = 1600): Promise<number> {
  const host = mount(width);
  const root = createRoot(host);
  try {
    const t0 = clock();
    flushSync(() =>
      root.render(
        createElement(
          "div",
          null,
          ...Array.from({ length: elements }, (_, i) => createElement("div", { key: i, style: { width: 120, height: 20 } }, "item " + i)),
        ),
      ),
    );
    await settled(host);
    return clock() - t0;
  } finally {
    root.unmount();
    host.remove();
  }
}
