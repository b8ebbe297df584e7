import { expect, test } from "vitest";
import { SERIES_NAMES, hourStart, sampleValue, showcaseSeries } from "./showcaseData";

test("three series of 73 points, 1,200 s apart, the last at the start of the current hour", () => {
  const now = new Date(2025, 2, 9, 14, 37, 12).getTime();
  const series = showcaseSeries(now);
  expect(series.map((s) => s.name)).toEqual([...SERIES_NAMES]);
  for (const s of series) {
    expect(s.points).toHaveLength(73);
    expect(s.points[72].t).toBe(new Date(2025, 2, 9, 14, 0, 0).getTime() / 1000);
    expect(s.points[72].t - s.points[0].t).toBe(72 * 1200);
  }
  expect(hourStart(now)).toBe(series[0].points[72].t);
});

test.each([
  // Worked by hand from the formula: c = 0 and c = 1 of the first series.
  [0, 0, 738],
  [72, 0, 1679],
])("point %s of series %s is %s", (a, r, v) => {
  expect(sampleValue(a, r)).toBe(v);
});

test("values are whole numbers of at least 18, the later series lower", () => {
  const [s0, , s2] = showcaseSeries(0);
  for (const p of s2.points) {
    expect(Number.isInteger(p.v)).toBe(true);
    expect(p.v).toBeGreaterThanOrEqual(18);
  }
  const sum = (s: typeof s0) => s.points.reduce((n, p) => n + p.v, 0);
  expect(sum(s2)).toBeLessThan(sum(s0));
});
