import { describe, expect, test } from "vitest";
import { formatScaled, gigabytes, percentText, scaledFormatter, seriesColor, smallValue, unitScale, USAGE_ORDER } from "./format";

describe("smallValue", () => {
  test.each([
    [0.004, undefined, "0.0040"],
    [0.004, 6, "0.004000"],
    [0.004, 2, "0.0040"],
    [-0.0005, undefined, "-0.00050"],
    [0.00000000123, undefined, "0.00000000"],
    [0.01, undefined, "0.01"],
    [0, undefined, "0"],
    [2.5, undefined, "2.5"],
    [1234.5, 1, "1,234.5"],
    [250000, undefined, "25万"],
    [null, undefined, "—"],
  ])("%s with decimals %s → %s", (v, d, out) => {
    expect(smallValue(v, d)).toBe(out);
  });
});

describe("percent and gigabytes", () => {
  test.each([
    [undefined, "—"],
    [null, "—"],
    [87, "87%"],
    [87.04, "87%"],
    [87.25, "87.3%"],
    [0, "0%"],
  ])("percent %s → %s", (v, out) => expect(percentText(v)).toBe(out));

  test.each([
    [0.5, "0.50"],
    [84, "84.0"],
    [1, "1.0"],
    [1234.56, "1,234.6"],
    [undefined, "—"],
  ])("gigabytes %s → %s", (v, out) => expect(gigabytes(v)).toBe(out));
});

describe("unit scaling", () => {
  test.each([
    ["B", [1536], 1536, "1.50 KB"],
    ["B", [1023], 1023, "1,023 B"],
    ["B", [10, 3 * 1024 ** 3], 10, "0.00 GB"],
    ["B", [2 * 1024 ** 5], 2 * 1024 ** 5, "2,048.00 TB"],
    ["bps", [999], 999, "999 bps"],
    ["bps", [1000], 1000, "1.00 Kbps"],
    ["bps", [2_500_000], 1_250_000, "1.25 Mbps"],
    ["次", [12.6], 12.6, "13 次"],
    ["人", [3], 3, "3 人"],
    ["ms", [3.14159], 3.14159, "3.14 ms"],
    ["%", [42.123], 42.123, "42.12%"],
    ["", [7], 7, "7.00"],
  ])("%s over %j: %s → %s", (unit, values, v, out) => {
    expect(formatScaled(v, unitScale(unit, values))).toBe(out);
  });

  test("an absent value reads as a dash; the formatter shares one scale", () => {
    expect(formatScaled(null, unitScale("B", [1]))).toBe("—");
    const f = scaledFormatter("B", [512, 4096]);
    expect([f(512), f(4096)]).toEqual(["0.50 KB", "4.00 KB"]);
  });
});

test("series colours cycle the eight palette entries, optionally in the usage order", () => {
  expect([0, 1, 7, 8, 9].map((i) => seriesColor(i))).toEqual(["var(--s1)", "var(--s2)", "var(--s8)", "var(--s1)", "var(--s2)"]);
  expect([0, 1, 2, 3, 8].map((i) => seriesColor(i, USAGE_ORDER))).toEqual([
    "var(--s1)",
    "var(--s4)",
    "var(--s2)",
    "var(--s3)",
    "var(--s1)",
  ]);
});
