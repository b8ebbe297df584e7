import { describe, expect, test } from "vitest";
import { arcPoint, lastDay, meterShare, runBars, runTooltip, sparklinePaths } from "./smallCharts";

describe("sparkline", () => {
  test("spans 120 wide and keeps 2 px above the bottom and 4 px below the top", () => {
    const { line, area } = sparklinePaths([{ t: 0, v: 10 }, { t: 50, v: 20 }, { t: 100, v: 15 }], 34);
    expect(line).toBe("M0,32L60,4L120,18");
    expect(area).toBe("M0,32L60,4L120,18L120,34L0,34Z");
  });

  test("a flat series or one instant does not divide by zero", () => {
    expect(sparklinePaths([{ t: 5, v: 3 }, { t: 5, v: 3 }], 34).line).toBe("M0,32L0,32");
    expect(sparklinePaths([{ t: 5, v: 3 }], 34).line).toBe("");
  });
});

test.each([
  [0, { x: 14, y: 56 }],
  [0.5, { x: 60, y: 10 }],
  [1, { x: 106, y: 56 }],
])("gauge arc point at %s", (f, p) => {
  expect(arcPoint(f)).toEqual(p);
});

describe("hourly run bars", () => {
  const hourly = Array.from({ length: 24 }, () => ({}) as Record<string, number>);
  hourly[0] = { success: 10 };
  hourly[22] = { success: 18, failed: 1, running: 1 };
  hourly[23] = { queued: 2 };

  test("heights follow the largest total; each status at least 3 px, stacked failed first", () => {
    const bars = runBars(hourly, 46);
    expect(bars[22].segments.map((s) => [s.status, s.height])).toEqual([
      ["failed", 3],
      ["running", 3],
      ["success", 40],
    ]);
    expect(bars[0].segments[0].height).toBe(23);
    expect(bars[5]).toEqual({ total: 0, segments: [] });
  });

  test("floors and gaps never push the tallest column past the box", () => {
    const [bar] = runBars([{ success: 100, failed: 1, running: 1, queued: 1 }], 46, 1).slice(-1);
    const used = bar.segments.reduce((s, g) => s + g.height, 0) + 3;
    expect(used).toBeCloseTo(46);
    expect(bar.segments.map((g) => g.height)).toEqual([3, 3, 3, 34]);
  });

  test("tooltips count hours back from the most recent and list statuses in reading order", () => {
    const bars = runBars(hourly, 46);
    expect(runTooltip(bars[23], 23)).toEqual({ head: "最近 1 小时", rows: [{ status: "queued", word: "排队", count: 2 }] });
    expect(runTooltip(bars[22], 22).head).toBe("1 小时前");
    expect(runTooltip(bars[22], 22).rows.map((r) => r.word)).toEqual(["成功", "失败", "运行中"]);
    expect(runTooltip(bars[0], 0).head).toBe("23 小时前");
  });

  test("short or long lists become 24 buckets ending at the latest hour", () => {
    expect(lastDay([{ success: 1 }])).toHaveLength(24);
    expect(lastDay([{ success: 1 }])[23]).toEqual({ success: 1 });
    const long = Array.from({ length: 30 }, (_, i) => ({ success: i }));
    expect(lastDay(long)[0]).toEqual({ success: 6 });
    expect(runBars(null, 46).every((b) => b.total === 0)).toBe(true);
  });
});

test.each([
  [50, 50],
  [120, 100],
  [-3, 0],
  [undefined, 0],
])("meter share of %s is %s", (v, share) => {
  expect(meterShare(v)).toBe(share);
});
