import { describe, expect, test } from "vitest";
import { changeBadge, gaugeFraction, gaugeLevel, thresholdLevel } from "./levels";

describe("gauge", () => {
  test.each([
    [79.9, "ok", "健康"],
    [80, "warn", "接近上限"],
    [89.99, "warn", "接近上限"],
    [90, "down", "已超过危险线"],
    [undefined, "ok", "健康"],
  ])("value %s → %s", (v, level, text) => {
    expect(gaugeLevel(v)).toEqual({ level, text });
  });

  test("custom bounds are reached at or above", () => {
    expect(gaugeLevel(50, 50, 70).level).toBe("warn");
    expect(gaugeLevel(70, 50, 70).level).toBe("down");
  });

  test.each([
    [50, 100, 0.5],
    [150, 100, 1],
    [-5, 100, 0],
    [50, 0, 0.5],
    [2, 4, 0.5],
    [undefined, 100, 0],
  ])("fill of %s over max %s is %s", (v, max, f) => {
    expect(gaugeFraction(v, max)).toBe(f);
  });
});

describe("threshold colours", () => {
  test.each([
    [95, { critAbove: 90, warnAbove: 80 }, "down"],
    [90, { critAbove: 90, warnAbove: 80 }, "warn"],
    [80, { critAbove: 90, warnAbove: 80 }, null],
    [5, { critBelow: 10, warnBelow: 20 }, "down"],
    [15, { critBelow: 10, warnBelow: 20 }, "warn"],
    [15, { warnBelow: 20, critAbove: 10 }, "down"],
    [15, {}, null],
    [null, { critAbove: 0 }, null],
  ] as const)("%s with %j → %s", (v, t, out) => {
    expect(thresholdLevel(v, t)).toBe(out);
  });
});

describe("change badge", () => {
  test.each([
    [105, 100, false, "▲ 5.0%", "good"],
    [105, 100, true, "▲ 5.0%", "bad"],
    [80, 100, false, "▼ 20%", "bad"],
    [80, 100, true, "▼ 20%", "good"],
    [100.4, 100, false, "■ 0.4%", "flat"],
    [-5, -10, false, "▲ 50%", "good"],
    [1099, 100, false, "▲ 999%", "good"],
    [1100, 100, false, "▲ >999%", "good"],
    [5e6, 1, false, "▲ >999%", "good"],
    [-5e6, 1, true, "▼ >999%", "good"],
  ])("%s against %s (invert %s) → %s", (v, p, inv, text, tone) => {
    expect(changeBadge(v, p, inv)).toMatchObject({ text, tone });
  });

  test.each([
    [5, 0],
    [undefined, 100],
    [100, null],
  ])("%s against %s shows nothing", (v, p) => {
    expect(changeBadge(v, p)).toBeNull();
  });
});
