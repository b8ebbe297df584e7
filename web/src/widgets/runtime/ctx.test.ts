import { describe, expect, test } from "vitest";
import { deriveCtx, deriveLines, deriveUsage, utc8Day } from "./ctx";

const p = (t: number, v: number) => ({ t, v });

describe("ctx.lines", () => {
  test.each<[string, Record<string, unknown>, unknown[]]>([
    [
      "bound inputs win over the widget's own series",
      { inputs: [{ project: "prj_a", metric: "a.x", label: "甲", points: [p(1, 2)] }], series: [{ label: "own", points: [] }] },
      [{ project: "prj_a", metric: "a.x", label: "甲", points: [p(1, 2)] }],
    ],
    [
      "an empty input list falls back to the series list",
      { inputs: [], series: [{ metric: "b.y", points: [p(1, 3), { t: "x", v: 1 }] }] },
      [{ metric: "b.y", label: "b.y", points: [p(1, 3)] }],
    ],
    [
      "a series object gives one line per name",
      { series: { "cdn.visits": [p(1, 5)], "cdn.mb": [p(2, 6)] } },
      [
        { label: "cdn.visits", metric: "cdn.visits", points: [p(1, 5)] },
        { label: "cdn.mb", metric: "cdn.mb", points: [p(2, 6)] },
      ],
    ],
    ["a spark is one line labelled with the title", { spark: [p(1, 1), p(2, 2)] }, [{ label: "访问", points: [p(1, 1), p(2, 2)] }]],
    ["nothing to draw", { value: 4 }, []],
  ])("%s", (_name, data, lines) => {
    expect(deriveLines(data, "访问")).toEqual(lines);
  });
});

describe("ctx.metric and ctx.series", () => {
  const ctx = deriveCtx({
    data: { metrics: { paid: 1284, zero: 0 }, series: { visits: [p(1, 10), p(2, 12)] }, tasks: [{ id: "t1" }], data: { rows: 3 } },
    title: "转化",
    unit: "%",
  });

  test.each<[string, unknown]>([
    ["paid", 1284],
    ["zero", 0],
    ["visits", 12],
    ["missing", undefined],
  ])("metric(%s)", (name, value) => {
    expect(ctx.metric(name)).toBe(value);
  });

  test("series by name, from the series object or a line's points, else empty", () => {
    expect(ctx.series("visits")).toEqual([p(1, 10), p(2, 12)]);
    expect(ctx.series("none")).toEqual([]);
    const fromLines = deriveCtx({ data: { series: [{ metric: "m.a", points: [p(5, 1)] }] } });
    expect(fromLines.series("m.a")).toEqual([p(5, 1)]);
    expect(fromLines.metric("m.a")).toBe(1);
  });

  test("the plain fields", () => {
    expect([ctx.title, ctx.unit, ctx.height, ctx.tasks, ctx.data]).toEqual(["转化", "%", undefined, [{ id: "t1" }], { rows: 3 }]);
    expect(deriveCtx({ data: null }).unit).toBe("");
    expect(deriveCtx({ data: {}, height: 150 }).height).toBe(150);
  });
});

// 2024-01-01T00:00:00+08:00
const MIDNIGHT = 1704038400;
const H = 3600;

describe("ctx.usage", () => {
  const sources = [
    { project: "prj_b", metric: "b.req", label: "潮汐", values: [1, null, 3] },
    { project: "prj_a", metric: "a.visits", label: "灵犀", values: [10, 20, null] },
    { project: "prj_a", metric: "a.api", label: "灵犀 API", values: [5, null, null] },
    { project: "prj_c", metric: "c.x", label: "空", values: [null, null, null] },
  ];

  test("groups by project, summed per bucket, largest total first; the total leaves empty buckets out", () => {
    const u = deriveUsage({ breakdown: { from: MIDNIGHT + 100, to: MIDNIGHT + 3 * H, step: H, sources } }, []);
    expect(u.groups).toEqual([
      { project: "prj_a", label: "灵犀", points: [p(MIDNIGHT, 15), p(MIDNIGHT + H, 20)] },
      { project: "prj_b", label: "潮汐", points: [p(MIDNIGHT, 1), p(MIDNIGHT + 2 * H, 3)] },
      { project: "prj_c", label: "空", points: [] },
    ]);
    expect(u.total).toEqual({ label: "合计", points: [p(MIDNIGHT, 16), p(MIDNIGHT + H, 20), p(MIDNIGHT + 2 * H, 3)] });
  });

  test("daily steps start at `from` itself, other steps at `from` rounded down", () => {
    const day = deriveUsage({ breakdown: { from: MIDNIGHT, to: MIDNIGHT + 86400, step: 86400, sources: [sources[0]] } }, []);
    expect(day.groups[0].points[0].t).toBe(MIDNIGHT);
    const hourly = deriveUsage({ breakdown: { from: MIDNIGHT + 1800, to: MIDNIGHT + 2 * H, step: H, sources: [sources[0]] } }, []);
    expect(hourly.groups[0].points[0].t).toBe(MIDNIGHT);
  });

  test.each<[string, Record<string, unknown>]>([
    ["no breakdown", {}],
    ["bound inputs", { inputs: [{ metric: "x", points: [] }], breakdown: { from: 0, to: 10, step: 5, sources } }],
  ])("nothing with %s", (_name, data) => {
    expect(deriveUsage(data, [])).toEqual({ groups: [], total: null, trend: null });
  });

  test("interval trend: points rounded to the bucket, summed per time, from the bucket start to `to`", () => {
    const data = {
      usageCurve: "interval",
      usageBucketMinutes: 15,
      breakdown: { from: MIDNIGHT + 20 * 60, to: MIDNIGHT + H, step: H, sources: [] },
    };
    const lines = [
      { label: "a", points: [p(MIDNIGHT - 60, 99), p(MIDNIGHT + 5 * 60, 1), p(MIDNIGHT + 10 * 60, 2), p(MIDNIGHT + 20 * 60, 4)] },
      { label: "b", counter: "daily", points: [p(MIDNIGHT + 14 * 60, 10), p(MIDNIGHT + 2 * H, 50)] },
    ];
    const u = deriveUsage(data, lines);
    expect(u.trend).toEqual({ label: "分时合计", points: [p(MIDNIGHT, 13), p(MIDNIGHT + 15 * 60, 4)] });
  });

  test("cumulative trend: latest of every running series, day counters reset at UTC+8 midnight", () => {
    const data = { usageCurve: "cumulative", breakdown: { from: MIDNIGHT - 2 * H, to: MIDNIGHT + 2 * H, step: H, sources: [] } };
    const lines = [
      { label: "day", counter: "daily", points: [p(MIDNIGHT - H, 100), p(MIDNIGHT + H, 5)] },
      { label: "total", counter: "total", points: [p(MIDNIGHT - H, 1000), p(MIDNIGHT + 30 * 60, 1010)] },
      { label: "iv", counter: "interval", points: [p(MIDNIGHT + 30 * 60, 7)] },
    ];
    const u = deriveUsage(data, lines);
    expect(u.trend).toEqual({
      label: "累计总量",
      points: [
        p(MIDNIGHT - H, 1100),
        // After midnight the day counter's value of yesterday no longer counts.
        p(MIDNIGHT + 30 * 60, 1010 + 7),
        p(MIDNIGHT + H, 1010 + 5),
      ],
    });
  });

  test("utc8Day", () => {
    expect(utc8Day(MIDNIGHT + 86399)).toBe(MIDNIGHT);
    expect(utc8Day(MIDNIGHT - 1)).toBe(MIDNIGHT - 86400);
  });
});
