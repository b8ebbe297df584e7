import { describe, expect, test } from "vitest";
import {
  barLeft,
  barSlot,
  dayStartUTC8,
  distinctLabels,
  hoverTimeAt,
  layoutChart,
  leftMargin,
  sampleAt,
  smoothPath,
  stepTime,
  stackBars,
  thinToPixels,
  timeLabelFractions,
  tooltipHead,
  tooltipLeft,
  touchMove,
  valueTicks,
} from "./chartLayout";
import type { ChartSeries } from "./types";

const pts = (...vs: number[]) => vs.map((v, i) => ({ t: 1000 + i * 60, v }));
/** Unix seconds of a UTC+8 wall-clock time. */
const cst = (d: string) => Date.parse(d + "Z") / 1000 - 8 * 3600;

describe("stacking", () => {
  test("bars of one group stack per time, negatives apart from non-negatives", () => {
    const [a, b, c] = stackBars([
      { points: [{ t: 1, v: 3 }, { t: 2, v: -2 }], stack: "s" },
      { points: [{ t: 1, v: -4 }, { t: 2, v: -1 }], stack: "s" },
      { points: [{ t: 1, v: 5 }], stack: "s" },
    ]);
    expect(a.map((x) => [x.base, x.top])).toEqual([[0, 3], [0, -2]]);
    expect(b.map((x) => [x.base, x.top])).toEqual([[0, -4], [-2, -3]]);
    expect(c.map((x) => [x.base, x.top])).toEqual([[3, 8]]);
  });

  test("bars without a stack, or of other stacks, start from zero", () => {
    const [a, b, c] = stackBars([
      { points: [{ t: 1, v: 3 }] },
      { points: [{ t: 1, v: 2 }] },
      { points: [{ t: 1, v: 2 }], stack: "x" },
    ]);
    expect([a[0].base, b[0].base, c[0].base]).toEqual([0, 0, 0]);
  });
});

describe("value ticks", () => {
  test.each([
    [0, 5, 600, [0, 2, 4, 6]],
    [0, 5, 300, [0, 2, 4, 6]],
    [0, 0, 600, [0, 0.2, 0.4, 0.6, 0.8, 1]],
    [0, 100, 600, [0, 25, 50, 75, 100, 125]],
    [0, 100, 300, [0, 50, 100, 150]],
    [-30, 40, 600, [-40, -20, 0, 20, 40, 60]],
    [0, 0.004, 600, [0, 0.001, 0.002, 0.003, 0.004, 0.005]],
    [0, 0.3, 600, [0, 0.1, 0.2, 0.3, 0.4]],
  ])("[%s, %s] at width %s → %j", (min, max, w, ticks) => {
    expect(valueTicks(min, max, w)).toEqual(ticks);
  });
});

describe("margins and time labels", () => {
  test.each([
    [["0", "5"], 600, 45],
    [["0", "5"], 390, 38],
    [["0", "1,000,000 B"], 600, 82],
  ])("labels %j at width %s → left margin %s", (labels, w, m) => {
    expect(leftMargin(labels, w)).toBe(m);
  });

  test.each([
    [600, true, false, 9],
    [540, true, false, 5],
    [399, true, false, 3],
    [399, false, false, 3],
    [579, false, true, 3],
    [579, false, false, 5],
    [580, false, true, 5],
    [560, true, true, 9],
  ])("width %s, custom %s, day format %s → %s labels", (w, custom, day, n) => {
    const f = timeLabelFractions(w, custom, day);
    expect(f).toHaveLength(n);
    expect([f[0], f[f.length - 1]]).toEqual([0, 1]);
  });

  test("labels: first left-aligned, last right-aligned; day format beyond 1.5 days", () => {
    const t = new Date(2024, 4, 3, 10, 0).getTime() / 1000;
    const short = layoutChart({ series: [{ label: "a", points: [{ t, v: 1 }, { t: t + 3600, v: 2 }] }], height: 190, width: 600 })!;
    expect(short.timeLabels.map((l) => l.anchor)).toEqual(["start", "middle", "middle", "middle", "end"]);
    expect(short.timeLabels[0].text).toBe("10:00");
    const long = layoutChart({ series: [{ label: "a", points: [{ t, v: 1 }, { t: t + 2 * 86400, v: 2 }] }], height: 190, width: 560 })!;
    expect(long.timeLabels.map((l) => l.text)).toEqual(["5/3 10:00", "5/4 10:00", "5/5 10:00"]);
  });

  test("a day label is never written twice in a row", () => {
    const day = (t: number) => new Date(t * 1000).getDate() + "日";
    const t = new Date(2024, 4, 1, 0, 0).getTime() / 1000;
    const week = layoutChart({
      series: [{ label: "a", points: [{ t, v: 1 }, { t: t + 3 * 86400, v: 2 }] }],
      height: 190,
      width: 700,
      timeLabel: day,
      now: t + 4 * 86400,
    })!;
    expect(week.timeLabels.map((l) => l.text)).toEqual(["1日", "2日", "3日", "4日"]);
    expect(distinctLabels([{ text: "a" }, { text: "a" }, { text: "b" }, { text: "a" }])).toEqual([{ text: "a" }, { text: "b" }, { text: "a" }]);
  });
});

describe("thinning to the pixel", () => {
  const xy = (p: readonly [number, number]) => p;
  test.each<[string, [number, number][], number, [number, number][]]>([
    ["as dense as the plot: untouched", [[0.1, 5], [1.2, 3], [2.5, 9]], 3, [[0.1, 5], [1.2, 3], [2.5, 9]]],
    [
      "per column: first, lowest, highest, last in time order",
      [[0.1, 5], [0.2, 1], [0.3, 7], [0.4, 9], [0.5, 4], [1.1, 2], [1.5, 2], [1.9, 6]],
      2,
      [[0.1, 5], [0.2, 1], [0.4, 9], [0.5, 4], [1.1, 2], [1.9, 6]],
    ],
    [
      "extremes at the column's ends are kept once",
      [[0.1, 0], [0.2, 3], [0.3, 2], [0.9, 8], [1.0, 1]],
      2,
      [[0.1, 0], [0.9, 8], [1.0, 1]],
    ],
  ])("%s", (_, input, width, kept) => {
    expect(thinToPixels(input, (p) => xy(p)[0], (p) => p[1], width)).toEqual(kept);
  });

  test("a dense series draws a short path, yet hover reads the exact sample", () => {
    // A month of 5-minute samples on a 600 px chart.
    const points = Array.from({ length: 8640 }, (_, i) => ({ t: 1_700_000_000 + i * 300, v: (i * 7919) % 101 }));
    const m = layoutChart({ series: [{ label: "a", points }], kind: "line", height: 190, width: 600, now: 2e9 })!;
    const segments = (m.series[0].line ?? "").split("C").length - 1;
    expect(segments).toBeLessThan(4 * (m.plot.right - m.plot.left));
    expect(m.series[0].points).toBe(points);
    const t = points[4321].t;
    expect(hoverTimeAt(m, m.x(t), {})).toBe(t);
    expect(sampleAt(m.series[0], t, {})).toEqual(points[4321]);
  });
});

describe("samples still being counted", () => {
  const series = [{ label: "a", points: [{ t: 0, v: 4 }, { t: 3600, v: 6 }, { t: 7200, v: 1 }] }];
  test.each<[string, number | undefined, boolean, boolean]>([
    ["nothing open: one solid line", undefined, true, false],
    ["the last hour open: solid up to it, dashed into it", 7200, true, true],
    ["an open time after every sample draws nothing dashed", 9000, true, false],
  ])("%s", (_, openFrom, solid, dashed) => {
    const m = layoutChart({ series, kind: "line", height: 190, width: 600, openFrom, now: 1e9 })!;
    const s = m.series[0];
    expect(!!s.line).toBe(solid);
    expect(!!s.openLine).toBe(dashed);
    expect(m.openX !== null).toBe(dashed);
    if (dashed) {
      // The two parts are the whole curve, cut at the last finished sample.
      const whole = layoutChart({ series, kind: "line", height: 190, width: 600, now: 1e9 })!.series[0].line!;
      expect(s.line! + s.openLine!.replace(/^M[^C]*/, "")).toBe(whole);
      expect(s.openLine!.startsWith(`M${Math.round(m.x(3600) * 100) / 100},`)).toBe(true);
    }
  });
});

describe("paths and bars", () => {
  test("each segment leaves and enters its samples flat", () => {
    expect(smoothPath([[0, 10], [30, 40], [60, 40]])).toBe("M0,10C10,10 20,40 30,40C40,40 50,40 60,40");
    expect(smoothPath([[5, 5]])).toBe("M5,5");
  });

  test("bar width is capped at 70 and split among stack groups", () => {
    expect(barSlot(1000, 5, 1)).toEqual({ width: 70, slot: 70 });
    expect(barSlot(500, 20, 2)).toEqual({ width: 18, slot: 9 });
  });

  test.each([
    [100, 20, 50, 300, 10, 0, 90],
    [55, 20, 50, 300, 10, 1, 60],
    [299, 20, 50, 300, 10, 1, 290],
  ])("bar at x %s (width %s in %s–%s, slot %s #%s) starts at %s", (x, w, l, r, slot, g, left) => {
    expect(barLeft(x, w, l, r, slot, g)).toBe(left);
  });

  test("a flat series of 5 gets ticks 0…6 and its line lies inside the plot", () => {
    const m = layoutChart({ series: [{ label: "a", points: pts(5, 5, 5) }], height: 190, width: 600 })!;
    expect(m.ticks.map((t) => t.value)).toEqual([0, 2, 4, 6]);
    expect(m.ticks[0].y).toBe(m.plot.bottom);
    expect(m.ticks[3].y).toBe(m.plot.top);
    const y = m.y(5);
    expect(y).toBeGreaterThan(m.plot.top);
    expect(y).toBeLessThan(m.plot.bottom);
    expect(m.series[0].end).toEqual({ x: m.plot.right, y });
  });

  test("stacked negative bars push the value range below zero", () => {
    const series: ChartSeries[] = [
      { label: "in", kind: "bar", stack: "s", points: [{ t: 0, v: 4 }, { t: 60, v: 4 }] },
      { label: "out", kind: "bar", stack: "s", points: [{ t: 0, v: -3 }, { t: 60, v: -3 }] },
      { label: "drop", kind: "bar", stack: "s", points: [{ t: 0, v: -3 }] },
    ];
    const m = layoutChart({ series, height: 190, width: 600 })!;
    expect(m.ticks[0].value).toBeLessThanOrEqual(-6);
    const drop = m.series[2].bars![0];
    const out = m.series[1].bars![0];
    expect(drop.y).toBeCloseTo(out.y + out.h);
    expect(m.series[0].bars![0].y + m.series[0].bars![0].h).toBeCloseTo(m.y(0));
  });

  test("series without samples are dropped but keep colours by position; areas fade less alone", () => {
    const m = layoutChart({
      series: [{ label: "empty", points: [] }, { label: "b", points: pts(1, 2) }, { label: "c", points: pts(2, 1), color: "red" }],
      height: 190,
      width: 600,
    })!;
    expect(m.series.map((s) => [s.label, s.color])).toEqual([["b", "var(--s2)"], ["c", "red"]]);
    expect(m.fillOpacity).toBe(0.2);
    expect(m.series[0].area).toMatch(/Z$/);
    expect(layoutChart({ series: [{ label: "b", points: pts(1, 2) }], height: 190, width: 600 })!.fillOpacity).toBe(0.26);
  });

  test("nothing is plotted without samples or below 40 px", () => {
    expect(layoutChart({ series: [{ label: "a", points: [] }], height: 190, width: 600 })).toBeNull();
    expect(layoutChart({ series: [{ label: "a", points: pts(1, 2) }], height: 190, width: 39 })).toBeNull();
  });

  test.each([
    ["a past to widens the axis", 10_000, 20_000, 10_000],
    ["a future to stops at the present", 50_000, 20_000, 20_000],
    ["a last sample after the present still shows", 50_000, 1030, 1060],
  ])("time bounds: %s", (_, to, now, t1) => {
    const m = layoutChart({ series: [{ label: "a", points: pts(1, 2) }], height: 190, width: 600, from: 0, to, now })!;
    expect([m.t0, m.t1]).toEqual([0, t1]);
  });
});

describe("hover", () => {
  const series: ChartSeries[] = [
    { label: "a", points: [{ t: 0, v: 1 }, { t: 600, v: 2 }, { t: 1200, v: 3 }] },
    { label: "b", points: [{ t: 300, v: 7 }, { t: 1500, v: 9 }] },
  ];
  const m = layoutChart({ series, height: 190, width: 600 })!;

  test("snaps to the first series' samples unless all samples count", () => {
    const px = m.x(350);
    expect(hoverTimeAt(m, px, {})).toBe(600);
    expect(hoverTimeAt(m, px, { asOf: true })).toBe(300);
    expect(hoverTimeAt(m, px, { bucketMinutes: 5 })).toBe(300);
  });

  test("with a custom time label, a pointer past the first series' end clears", () => {
    expect(hoverTimeAt(m, m.x(1200) + 5, { customTimeLabel: true })).toBe(1200);
    expect(hoverTimeAt(m, m.x(1200) + 6, { customTimeLabel: true })).toBeNull();
    expect(hoverTimeAt(m, m.x(1200) + 6, {})).toBe(1200);
  });

  test.each([
    ["nearest", 700, {}, 2],
    ["nearest, tie to earlier", 900, {}, 2],
    ["as of: latest not after", 1150, { asOf: true }, 2],
    ["as of: before first", -10, { asOf: true }, null],
    ["bucket: only exact times", 700, { bucketMinutes: 10 }, null],
    ["bucket: exact", 600, { bucketMinutes: 10 }, 2],
    ["bucket with as of: exact rule wins", 1150, { asOf: true, bucketMinutes: 10 }, null],
  ])("%s at %s", (_, t, rule, v) => {
    expect(sampleAt(series[0], t, rule)?.v ?? null).toBe(v);
  });

  test("a daily counter shows nothing once its latest sample is from an earlier UTC+8 day", () => {
    const s = { counter: "daily", points: [{ t: cst("2024-05-03T23:50:00"), v: 40 }] };
    expect(sampleAt(s, cst("2024-05-03T23:59:00"), { asOf: true })?.v).toBe(40);
    expect(sampleAt(s, cst("2024-05-04T00:01:00"), { asOf: true })).toBeNull();
    expect(sampleAt({ points: s.points }, cst("2024-05-04T00:01:00"), { asOf: true })?.v).toBe(40);
    expect(dayStartUTC8(cst("2024-05-04T07:59:00"))).toBe(cst("2024-05-04T00:00:00"));
  });

  test.each([
    [5, 600, 110],
    [300, 600, 300],
    [590, 600, 490],
    [10, 150, 75],
    [140, 150, 75],
  ])("tooltip for x %s in width %s centres at %s", (x, w, left) => {
    expect(tooltipLeft(x, w)).toBe(left);
  });

  test("the tooltip head names the bucket and marks one still open", () => {
    const t = new Date(2024, 4, 3, 10, 0).getTime() / 1000;
    expect(tooltipHead(t, {}, t)).toBe("5/3 10:00");
    expect(tooltipHead(t, { bucketMinutes: 30 }, t + 3600)).toBe("5/3 10:00 – 10:30");
    expect(tooltipHead(t, { bucketMinutes: 30 }, t + 600)).toBe("5/3 10:00 – 10:30 · 统计中");
    expect(tooltipHead(t, { tooltipTime: () => "x", bucketMinutes: 30 }, t)).toBe("x");
  });

  test.each([
    [null, 1, 1200],
    [1200, 1, 1200],
    [600, -1, 0],
    [0, -1, 0],
    [610, 1, 1200],
  ] as const)("arrow from %s by %s lands on %s", (from, dir, to) => {
    expect(stepTime([0, 600, 1200], from, dir)).toBe(to);
  });

  test.each([
    [3, 0, "wait"],
    [4, 1, "wait"],
    [5, 2, "scrub"],
    [-8, 3, "scrub"],
    [6, 7, "scroll"],
    [0, 4, "scroll"],
  ])("touch move dx %s dy %s → %s", (dx, dy, out) => {
    expect(touchMove(dx, dy)).toBe(out);
  });
});
