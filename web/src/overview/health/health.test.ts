import { afterEach, describe, expect, test, vi } from "vitest";
import type { CollectorRecord, MapNode } from "../../infrastructure/map";
import type { LiveSource } from "../../infrastructure/live/reading";
import type { ProjectSummary, WidgetRecord } from "../types";
import { buildWallGraph, type TopologyAnswer } from "./globalMap";
import { cardLiveLine, rateText, startRefreshClock, wallLive, type Visibility } from "./rules";
import {
  boardSources,
  hourlyTraffic,
  needsDayBoard,
  sameMetric,
  shownColor,
  topologySources,
  trafficColor,
  trafficProjects,
  type TrafficSource,
} from "./traffic";

// 2026-05-22 00:00 in UTC+8.
const MIDNIGHT = Date.UTC(2026, 4, 21, 16, 0, 0) / 1000;
const H = 3600;

const summary = (id: string, resources: Partial<MapNode>[], name = id): ProjectSummary =>
  ({ project: { id, name }, resources: resources as ProjectSummary["resources"] }) as ProjectSummary;
const topo = (links: { from: string; to: string }[], extra: Record<string, unknown> = {}, collectors: TopologyAnswer["collectors"] = []): TopologyAnswer => ({
  topology: { groups: [], links, ...extra },
  collectors,
});
const docker = (id: string, resourceId: string, serverId: string, lastRun: string, enabled = true): CollectorRecord => ({
  id,
  type: "docker",
  resourceId,
  enabled,
  lastRun,
  config: { serverId },
});

describe("the merged map", () => {
  test("resources merge by id over projects; servers come from the resource, else the single hint", () => {
    const g = buildWallGraph(
      [
        summary("p1", [{ id: "api", kind: "backend" }, { id: "box", kind: "server", serverId: "s1" }]),
        summary("p2", [{ id: "box", kind: "server" }, { id: "db", kind: "database" }, { id: "c", kind: "container" }]),
      ],
      new Map([["p2", topo([], {}, [{ resource_id: "db", server_id: "s2", type: "server" }, { resource_id: "db", server_id: "s3", type: "docker", enabled: false }])]]),
      [docker("d1", "c", "s1", "1"), docker("d2", "c", "s2", "2")],
    );
    const byId = new Map(g.resources.map((r) => [r.id, r]));
    expect([...byId.keys()]).toEqual(["api", "box", "db", "c"]);
    expect(byId.get("box")).toMatchObject({ serverId: "s1", projectIds: ["p1", "p2"] });
    // One enabled hint gives the server; two different hints give none.
    expect(byId.get("db")?.serverId).toBe("s2");
    expect(byId.get("c")?.serverId).toBeUndefined();
    expect(g.groups).toEqual([
      { name: "p1", resource_ids: ["api", "box"] },
      { name: "p2", resource_ids: ["box", "db", "c"] },
    ]);
  });

  test.each([
    [
      "saved links stay within their project and between different resources",
      [summary("p1", [{ id: "a" }, { id: "b" }]), summary("p2", [{ id: "c" }])],
      { p1: topo([{ from: "a", to: "b" }, { from: "a", to: "a" }, { from: "b", to: "c" }]) },
      [["a", "b"]],
    ],
    [
      "an upstream is inferred only for a resource without an outlet and not against a saved reverse link",
      [summary("p1", [{ id: "a", upstream: "b" }, { id: "b", upstream: "a" }, { id: "c", upstream: "b" }, { id: "d", upstream: "zz" }])],
      { p1: topo([{ from: "a", to: "c" }]) },
      [["a", "c"], ["b", "a"], ["c", "b"]],
    ],
    [
      "a domain with no outlet links to the storage its source names",
      [summary("p1", [{ id: "dom", kind: "domain", meta: { source: "assets.cos.example.com" } }, { id: "st", kind: "storage", meta: { bucket: "assets" } }])],
      {},
      [["dom", "st"]],
    ],
    [
      "storage found in two projects naming different buckets is not inferred",
      [
        summary("p1", [{ id: "cdn", kind: "cdn", meta: { source: "x.example.com" } }, { id: "s1", kind: "storage", meta: { bucket: "x" } }]),
        summary("p2", [{ id: "cdn", kind: "cdn" }, { id: "s2", kind: "storage", meta: { bucket: "x" } }]),
      ],
      {},
      [],
    ],
  ])("%s", (_n, summaries, topologies, links) => {
    const g = buildWallGraph(summaries, new Map(Object.entries(topologies)), []);
    expect(g.links.map((l) => [l.from, l.to])).toEqual(links);
  });

  test("servers pass along links to servers and from self-run back ends to their containers", () => {
    const g = buildWallGraph(
      [
        summary("p1", [
          { id: "be", kind: "backend", provider: "self", upstream: "ct" },
          { id: "ct", kind: "container", serverId: "s1" },
          { id: "fe", kind: "frontend", upstream: "ct2" },
          { id: "ct2", kind: "container", serverId: "s2" },
          { id: "agent", kind: "other", upstream: "host" },
          { id: "host", kind: "server", serverId: "s3" },
        ]),
      ],
      new Map(),
      [],
    );
    const server = Object.fromEntries(g.resources.map((r) => [r.id, r.serverId]));
    expect(server).toMatchObject({ be: "s1", fe: undefined, agent: "s3" });
  });

  test("origins show for links starting in a project that shows them, not toward storage", () => {
    const g = buildWallGraph(
      [summary("p1", [{ id: "cdn", kind: "cdn", upstream: "fe" }, { id: "fe", kind: "frontend" }, { id: "cdn2", kind: "cdn", upstream: "st" }, { id: "st", kind: "storage" }])],
      new Map([["p1", topo([], { show_origins: true })]]),
      [],
    );
    expect(g.links).toEqual([
      { from: "cdn", to: "fe", showOrigin: true },
      { from: "cdn2", to: "st" },
    ]);
  });

  test("a resource's reading is its server's latest enabled Docker sample", () => {
    const g = buildWallGraph(
      [summary("p1", [{ id: "c", kind: "container", serverId: "s1" }])],
      new Map(),
      [docker("old", "c", "s1", "2026-05-22T01:00:00Z"), docker("new", "c", "s1", "2026-05-22T02:00:00Z"), docker("other", "c", "s9", "2026-05-22T03:00:00Z"), docker("off", "c", "s1", "2026-05-22T04:00:00Z", false)],
    );
    expect(g.readings.map((r) => r.id)).toEqual(["new"]);
  });
});

describe("traffic", () => {
  test.each([
    ["cdn.traffic_kb", "cdn.traffic_bytes", true],
    ["cdn.traffic_MiB", "cdn.traffic_gb", true],
    ["cdn.traffic_Bytes", "cdn.traffic_tb", true],
    ["cdn.traffic_mb_5m", "cdn.traffic_bytes_5m", false],
    ["cdn.traffic_b", "cdn.traffic_bytes", false],
    ["cdn.visits", "cdn.traffic_bytes", false],
  ])("%s and %s count as the same metric: %s", (a, b, same) => {
    expect(sameMetric(a, b)).toBe(same);
  });

  const board = (unit: string, step: number, from: number, to: number, sources: unknown[]): WidgetRecord[] => [
    { type: "chart", config: { unit }, data: { breakdown: { from, to, step, sources } } },
  ];

  test("the overview board is replaced by a 24-hour one unless its buckets span exactly a day", () => {
    expect(needsDayBoard(board("MB", H, MIDNIGHT, MIDNIGHT + 86_400, []))).toBe(false);
    expect(needsDayBoard(board("MB", H, MIDNIGHT, MIDNIGHT + 86_400 + 60, []))).toBe(true);
    expect(needsDayBoard([{ type: "stat", data: {} }])).toBe(false);
  });

  test("board sources: hourly buckets in a convertible unit, points on the hour grid for values present", () => {
    const b = board("GB", H, MIDNIGHT + 600, MIDNIGHT + 3 * H, [{ project: "p", metric: "m_bytes", values: [1, null, 2] }]);
    expect(boardSources(b)).toEqual([{ project: "p", metric: "m_bytes", factor: 1000, daily: false, points: [{ t: MIDNIGHT, v: 1 }, { t: MIDNIGHT + 2 * H, v: 2 }] }]);
    expect(boardSources(board("次", H, MIDNIGHT, MIDNIGHT + H, [{ project: "p", values: [1] }]))).toEqual([]);
    expect(boardSources(board("MB", 900, MIDNIGHT, MIDNIGHT + H, [{ project: "p", values: [1] }]))).toEqual([]);
  });

  test("a topology metric with a kilobyte suffix and a board source ending in _bytes count once", () => {
    const known = boardSources(board("MB", H, MIDNIGHT, MIDNIGHT + H, [{ project: "p", metric: "cdn.out_bytes", values: [5] }]));
    const topologies = new Map([
      ["p", topo([], { groups: [{ name: "站", resource_ids: [], traffic_metric: "cdn.out_kb" }, { name: "图", resource_ids: [], traffic_metric: "img.out" }], traffic_unit: "KB", daily_totals: true })],
      ["q", topo([], { groups: [{ name: "站", resource_ids: [], traffic_metric: "cdn.out_kb" }] })],
    ]);
    expect(topologySources([summary("p", []), summary("q", [])], topologies, known)).toEqual([
      { project: "p", metric: "img.out", factor: 0.001, daily: true },
      { project: "q", metric: "cdn.out_kb", factor: 1, daily: false },
    ]);
  });

  const daily = (points: [number, number][], factor = 1): TrafficSource => ({ project: "p", metric: "m", factor, daily: true, points: points.map(([t, v]) => ({ t, v })) });
  const hours = (src: TrafficSource[], now: number) => Object.fromEntries([...(hourlyTraffic(src, now).get("p") ?? new Map())].map(([t, v]) => [(t - MIDNIGHT) / H, v]));

  test.each([
    [
      "a day begun inside the window: first reading in its first hour counts whole, a drop is skipped",
      [daily([[MIDNIGHT + 1800, 100], [MIDNIGHT + 4200, 160], [MIDNIGHT + 4800, 150], [MIDNIGHT + 5400, 170]])],
      MIDNIGHT + 10 * H,
      { 0: 100, 1: 70 },
    ],
    [
      "the first reading after the day's first hour is only the base",
      [daily([[MIDNIGHT + 2 * H, 100], [MIDNIGHT + 3 * H, 130]])],
      MIDNIGHT + 10 * H,
      { 3: 30 },
    ],
    [
      "a day begun before the window starts from a base",
      [daily([[MIDNIGHT - 86_400 + 600, 50], [MIDNIGHT - 86_400 + 7200, 80], [MIDNIGHT + 600, 7]])],
      MIDNIGHT + 2 * H,
      { [-22]: 30, 0: 7 },
    ],
    [
      "non-daily points count whole, times the factor; hours before the window and the future are left out",
      [{ project: "p", metric: "m", factor: 1000, daily: false, points: [{ t: MIDNIGHT - 30 * H, v: 1 }, { t: MIDNIGHT + 60, v: 1 }, { t: MIDNIGHT + 120, v: 2 }, { t: MIDNIGHT + 5 * H, v: -4 }, { t: MIDNIGHT + 99 * H, v: 9 }] }],
      MIDNIGHT + 6 * H,
      { 0: 3000 },
    ],
  ])("%s", (_n, src, now, out) => {
    expect(hours(src, now)).toEqual(out);
  });

  test("projects in summary order with sources, series colours then computed hues; highlight fades the rest", () => {
    const src: TrafficSource[] = ["b", "a", "c"].map((p) => ({ project: p, metric: "m", factor: 1, daily: false, points: p === "c" ? [] : [{ t: MIDNIGHT, v: 2 }] }));
    const list = trafficProjects([summary("a", []), summary("x", []), summary("b", []), summary("c", [])], src, hourlyTraffic(src, MIDNIGHT + H));
    expect(list.map((p) => [p.id, p.color, p.total])).toEqual([
      ["a", "var(--s1)", 2],
      ["b", "var(--s2)", 2],
      ["c", "var(--s3)", null],
    ]);
    expect(trafficColor(8)).toBe("hsl(20.064, 67%, 60%)");
    expect(shownColor(list[1], list, ["a"])).toBe("color-mix(in srgb, var(--s2) 15%, transparent)");
    expect(shownColor(list[0], list, ["a"])).toBe("var(--s1)");
    // A highlighted project without points fades nothing.
    expect(shownColor(list[0], list, ["c"])).toBe("var(--s1)");
  });
});

describe("live state", () => {
  const NOW = Date.UTC(2026, 4, 22, 2, 0, 0);
  const iso = (ms: number) => new Date(ms).toISOString();
  const fresh = (total = 2): LiveSource => ({ dataAt: NOW - 5_000, live: { total, fresh: total, lastRun: iso(NOW - 5_000) } });

  test.each([
    ["all fresh", { sources: [fresh(), fresh(3)] }, "LIVE", "5/5"],
    ["a reading older than 30 s while others are fresh", { sources: [fresh(), { ...fresh(), dataAt: NOW - 31_000 }] }, "部分中断", "2/2"],
    ["a failed server and none fresh", { sources: [{ failed: true, dataAt: NOW - 1000, live: null }] }, "连接中断", "0/0"],
    ["the server list failed", { failed: true, sources: [fresh()] }, "连接中断", "2/2"],
    ["offline", { offline: true, sources: [fresh()] }, "连接中断", "2/2"],
    ["still loading", { loading: true, sources: [] }, "采集中", "0/0"],
    ["a server without live readings", { sources: [{ dataAt: NOW - 1000, live: null }] }, "定时采集", "0/0"],
  ])("%s", (_n, o, label, counts) => {
    const w = wallLive({ failed: false, offline: false, loading: false, now: NOW, ...o });
    expect(w.label).toBe(label);
    expect(w.tooltip).toBe(`每 15 秒刷新，服务器与容器已更新 ${counts} 个采集器。流量趋势读取已记录的数据。`);
  });

  test("LIVE reads 实时 with the latest run as a local clock", () => {
    const w = wallLive({ failed: false, offline: false, loading: false, now: NOW, sources: [fresh()] });
    const d = new Date(NOW - 5_000);
    expect(w.text).toBe(`实时 ${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`);
  });

  const server = { id: "s", monitor: { id: "m", lastRun: iso(NOW - 600_000) } };
  test.each([
    ["live with a monitor", server, fresh(), { live: true, text: " LIVE" }],
    ["live without a monitor", { id: "s" }, fresh(), { live: false, text: "尚无主机采样" }],
    ["no live endpoint (stored detail)", server, { dataAt: NOW - 1000, live: null }, { live: false, text: "缓存 · 10 分钟前" }],
    ["failed", server, { failed: true, dataAt: NOW - 1000 }, { live: false, text: "缓存 · 10 分钟前" }],
    ["not answered yet", server, { dataAt: null }, { live: false, text: "10 分钟前" }],
  ])("card line: %s", (_n, srv, source, line) => {
    expect(cardLiveLine(srv, source, NOW)).toEqual(line);
  });

  test.each([
    [872, "872 Kbps"],
    [1830, "1.83 Mbps"],
    [1000, "1 Mbps"],
    [undefined, "—"],
  ])("rate %s → %s", (v, text) => expect(rateText(v)).toBe(text));
});

describe("refresh clock", () => {
  afterEach(() => vi.useRealTimers());

  function fakeVisibility(hidden = false) {
    let listener: () => void = () => {};
    const v: Visibility & { set(h: boolean): void } = {
      hidden: () => hidden,
      subscribe(cb) {
        listener = cb;
        return () => (listener = () => {});
      },
      set(h) {
        hidden = h;
        listener();
      },
    };
    return v;
  }

  test("every 15 s while visible; stops when hidden; refreshes at once when visible again", () => {
    vi.useFakeTimers();
    const refresh = vi.fn();
    const vis = fakeVisibility();
    const stop = startRefreshClock(refresh, vis);
    vi.advanceTimersByTime(14_999);
    expect(refresh).toHaveBeenCalledTimes(0);
    vi.advanceTimersByTime(1);
    expect(refresh).toHaveBeenCalledTimes(1);
    vis.set(true);
    vi.advanceTimersByTime(60_000);
    expect(refresh).toHaveBeenCalledTimes(1);
    vis.set(false);
    expect(refresh).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(15_000);
    expect(refresh).toHaveBeenCalledTimes(3);
    stop();
    vi.advanceTimersByTime(60_000);
    expect(refresh).toHaveBeenCalledTimes(3);
  });
});
