import { expect, test } from "vitest";
import { showcaseSeries, showcaseValue } from "./showcase";

test("sample series: 73 points 1,200 s apart ending at the hour, values at least 18", () => {
  const now = new Date(2024, 4, 3, 10, 47).getTime();
  const series = showcaseSeries(now);
  expect(series.map((s) => s.label)).toEqual(["灵犀写作", "潮汐短链", "Mira 官网"]);
  for (const s of series) {
    expect(s.points).toHaveLength(73);
    expect(s.points[72].t).toBe(new Date(2024, 4, 3, 10, 0).getTime() / 1000);
    expect(s.points[1].t - s.points[0].t).toBe(1200);
    expect(Math.min(...s.points.map((p) => p.v))).toBeGreaterThanOrEqual(18);
  }
  // c = 0, r = 0: 95 + 0 + 85 + 650·e^(−23.12) + 810·e^(−163.5) + 66 + 0 = 246, times 3.
  expect(showcaseValue(0, 0)).toBe(738);
});
