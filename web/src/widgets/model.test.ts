import { describe, expect, test } from "vitest";
import {
  boardLayout,
  chartLines,
  dataPreviewText,
  featuredFigures,
  menuEntries,
  metricColor,
  nextSize,
  progressModel,
  rankingDecimals,
  rankingLimit,
  rankingModel,
  shareText,
  statNote,
  sourcesNote,
  tableModel,
  trendSplit,
  type WidgetRecord,
} from "./model";

const ALL = ["custom", "ranking", "pin", "width", "delete"] as const;

describe("ranking", () => {
  test.each<[unknown, unknown, string]>([
    [0, 0, "—"],
    [30, 0, "—"],
    [0.05, 100, "<0.1%"],
    [0, 100, "0.0%"],
    [12.345, 100, "12.3%"],
    [100, 5, "100.0%"],
  ])("share %s of total %s reads %s", (share, total, text) => {
    expect(shareText(share, total)).toBe(text);
  });

  test.each<[unknown, number, number]>([
    [undefined, 1458, 0],
    [undefined, 14.5, 2],
    [9, 1, 6],
    [-2, 1, 0],
    [1, 3.14159, 1],
  ])("decimals %s for %s → %d", (decimals, value, out) => {
    expect(rankingDecimals(decimals, value)).toBe(out);
  });

  test.each<[unknown, boolean, number]>([
    [undefined, false, 8],
    [0, false, 8],
    ["x", false, 8],
    [5, false, 5],
    [-3, false, 1],
    [20, true, 3],
  ])("limit %s (compact %s) shows %d", (limit, compact, shown) => {
    expect(rankingLimit(limit, compact)).toBe(shown);
  });

  const rows = Array.from({ length: 10 }, (_, i) => ({ label: "页 " + i, detail: "/p" + i, value: 100 - i, share: 10 }));

  test("metric mode: head, total, titles and notes", () => {
    const m = rankingModel(
      { unit: "次", agg: "increase", range: "7d", series: [{}] },
      { rows, total: 955, count: 14, missing: 2, range: "3d" },
      false,
    );
    expect(m.head).toBe("近 3 天 · 累计增量");
    expect(m.total).toBe("合计 955次");
    expect(m.titles).toEqual(["名称", "数值", "占比"]);
    expect(m.rows[0]).toMatchObject({ rank: 1, label: "页 0", detail: "/p0", value: "100次", shareText: "10.0%" });
    expect(m.shown).toBe(8);
    expect(m.notes).toEqual(["2 项数据不足，未计入合计", "仅显示前 10 项，占比按全部 14 项计算"]);
  });

  test("collector mode and the two empty texts", () => {
    const m = rankingModel({ collector_id: "col_1", labelTitle: "页面", valueTitle: "访问" }, { rows: [], total: 0 }, true);
    expect([m.head, m.titles[0], m.titles[1], m.empty]).toEqual(["最新采集", "页面", "访问", "暂无有效明细，请检查采集器数据和字段名"]);
    expect(rankingModel({}, {}, false).empty).toBe("暂无有效数据，请检查指标和采样时间");
    expect(rankingModel({}, { rows: [{ label: "a", value: 0, share: 0 }], total: 0 }, false).rows[0].shareText).toBe("—");
  });
});

describe("progress", () => {
  test("the rate is counted against the expected tasks when more are expected than reported", () => {
    const m = progressModel({ source: "tasks" }, { counts: { success: 2, failed: 1, total: 3 }, expected: 16 });
    expect(m).toMatchObject({ mode: "tasks", success: 2, failed: 1, total: 16 });
    if (m.mode !== "tasks") throw new Error("mode");
    expect(m.rate.toFixed(0)).toBe("13");
    expect(m.segments.map((s) => s.fraction)).toEqual([2 / 16, 1 / 16, 0, 0]);
  });

  test("nothing counted yet gives a rate of 0", () => {
    const m = progressModel({}, {});
    expect(m.mode === "tasks" && [m.total, m.rate]).toEqual([0, 0]);
  });

  test("a metric progress is value against max", () => {
    expect(progressModel({ metric: "q.done" }, { value: 30, max: 120 })).toEqual({ mode: "metric", value: "30", max: "120", fraction: 0.25 });
  });
});

describe("stat notes", () => {
  const now = Date.parse("2024-05-01T12:00:00Z");
  test.each<[string, Record<string, unknown>, Record<string, unknown>, string]>([
    ["the hint wins", { hint: "含机器人", agg: "sum" }, { at: now / 1000 }, "含机器人"],
    ["an aggregation names its range", { agg: "sum" }, { range: "7d" }, "近 7 天"],
    ["the latest value tells its age", { agg: "last" }, { at: now / 1000 - 600 }, "10 分钟前"],
    ["an ISO time works too", {}, { at: "2024-05-01T11:00:00Z" }, "1 小时前"],
    ["no time, no line", {}, {}, ""],
  ])("%s", (_n, config, data, text) => {
    expect(statNote(config, data, now)).toBe(text);
  });

  test("sources collected", () => {
    expect(sourcesNote({ expected: 3, available: 2 })).toBe("已采集 2/3 个来源");
    expect(sourcesNote({ expected: 2, available: 2 })).toBe("");
  });
});

describe("charts", () => {
  test.each<[string, number, string | undefined]>([
    ["srv.a.mem_pct", 0, "var(--s2)"],
    ["srv.a.memory_mb", 1, "var(--s7)"],
    ["srv.a.cpu_pct", 2, "var(--s3)"],
    ["srv.a.disk_pct", 4, "var(--s3)"],
    ["cdn.visits", 0, undefined],
  ])("%s at %d takes %s", (metric, i, color) => {
    expect(metricColor(metric, i)).toBe(color);
  });

  test("a series' own colour and the configured kind and stack are kept", () => {
    const lines = chartLines(
      { series: [{ metric: "a", label: "甲", points: [{ t: 1, v: 2 }], color: "var(--s5)" }, { metric: "srv.cpu_pct", points: "bad" }] },
      { series: [{ metric: "a", kind: "bar", stack: "s" }, { metric: "srv.cpu_pct" }] },
    );
    expect(lines).toEqual([
      { label: "甲", points: [{ t: 1, v: 2 }], color: "var(--s5)", kind: "bar", stack: "s" },
      { label: "srv.cpu_pct", points: [], color: "var(--s6)", kind: undefined, stack: undefined },
    ]);
  });

  test("featured figures: the latest value, and the peak with the range", () => {
    const w: WidgetRecord = { type: "chart", config: { unit: "次", featured: true }, data: { range: "24h", series: [{ latest: 1234, peak: 2600 }] } };
    expect(featuredFigures(w)).toEqual({ current: "当前1,234次", peak: "近 24 小时 采样峰值 2,600次" });
    expect(featuredFigures({ type: "chart", data: { series: [{}] } })).toBeNull();
  });
});

describe("table", () => {
  test("first row's keys as columns, numbers marked, 50 rows at most", () => {
    const rows = Array.from({ length: 80 }, (_, i) => ({ name: "n" + i, hits: i * 1000, meta: { a: 1 } }));
    const m = tableModel({}, { rows });
    expect(m.columns.map((c) => c.key)).toEqual(["name", "hits", "meta"]);
    expect(m.rows.length).toBe(50);
    expect(m.rows[2]).toEqual([
      { text: "n2", numeric: false },
      { text: "2,000", numeric: true },
      { text: '{"a":1}', numeric: false },
    ]);
    expect(m.columns.map((c) => c.numeric)).toEqual([false, true, false]);
    expect(tableModel({ columns: [{ key: "hits", label: "次数" }] }, { rows }).columns).toEqual([{ key: "hits", label: "次数", numeric: true }]);
  });
});

describe("card menu and widths", () => {
  test.each<[string, WidgetRecord, readonly string[], string[]]>([
    ["a project ranking offers everything", { id: "w", projectId: "p", type: "ranking" }, ALL, ["custom", "ranking", "pin", "width", "delete"]],
    ["own columns leave out the width switch", { id: "w", projectId: "p", type: "stat", config: { view: { columns: 5 } } }, ALL, ["custom", "pin", "delete"]],
    ["overview widgets cannot be pinned", { id: "w", projectId: "", type: "chart" }, ALL, ["custom", "width", "delete"]],
    ["an overview ranking has no ranking editor", { id: "w", type: "ranking" }, ALL, ["custom", "width", "delete"]],
    ["the featured chart offers the pin only", { id: "w", projectId: "p", type: "chart" }, ["pin"], ["pin"]],
    ["no id, no menu", { type: "stat" }, ALL, []],
  ])("%s", (_n, w, offers, entries) => {
    expect(menuEntries(w, offers as never)).toEqual(entries);
  });

  test.each([
    ["sm", "md"],
    ["md", "lg"],
    ["lg", "xl"],
    ["xl", "sm"],
    [undefined, "lg"],
  ])("width %s → %s", (size, next) => {
    expect(nextSize(size)).toBe(next);
  });
});

describe("project board layout", () => {
  const topo = { groups: [{ name: "网站", resource_ids: ["r1"], traffic_metric: "cdn.mb" }], links: [] };
  const board: WidgetRecord[] = [
    { id: "s", type: "stat" },
    { id: "f", type: "chart", config: { featured: true } },
    { id: "t", type: "chart", config: { placement: "traffic", featured: true } },
    { id: "f2", type: "chart", config: { featured: true } },
    { id: "arch", type: "resources", config: { topology: topo } },
    { id: "bad", type: "resources", config: { topology: { groups: "x" } } },
  ];

  test("traffic and featured charts go to the trend row; the valid architecture leaves the grid", () => {
    const l = boardLayout(board);
    expect([l.traffic?.id, l.featured?.id, l.topologyWidget?.id, l.defaultTraffic]).toEqual(["t", "f", "arch", true]);
    expect(l.grid.map((w) => w.id)).toEqual(["s", "f2", "bad"]);
  });

  test("a topology without traffic or request metrics has no default traffic chart", () => {
    const l = boardLayout([{ id: "a", type: "resources", config: { topology: { groups: [{ name: "g", resource_ids: [] }], links: [] } } }]);
    expect([l.defaultTraffic, l.grid.length]).toEqual([false, 0]);
  });

  test.each<[string, WidgetRecord | null, WidgetRecord | null, unknown]>([
    ["no columns anywhere", { type: "chart" }, { type: "chart" }, null],
    ["featured with 8", { type: "chart", config: { view: { columns: 8 } } }, null, { first: 8, second: 4 }],
    ["traffic with 5 after a featured chart", { type: "chart" }, { type: "chart", config: { view: { columns: 5 } } }, { first: 7, second: 5 }],
    ["a full-width featured chart leaves a full row", { type: "chart", config: { view: { columns: 12 } } }, null, { first: 12, second: 12 }],
  ])("trend split: %s", (_n, featured, traffic, split) => {
    expect(trendSplit(featured, traffic)).toEqual(split);
  });
});

test("data preview text cuts lists to four entries and the whole to 4,800 characters", () => {
  const text = dataPreviewText({ series: [{ points: [1, 2, 3, 4, 5, 6] }, 2, 3, 4, 5] });
  expect(JSON.parse(text)).toEqual({ series: [{ points: [1, 2, 3, 4] }, 2, 3, 4] });
  expect(text).toContain('\n  "series"');
  expect(dataPreviewText({ s: "x".repeat(10_000) }).length).toBe(4800);
});
