import { describe, expect, test } from "vitest";
import { curveWord, formatNumber, minutesWord, numberWithUnit } from "./format";

describe("formatNumber without decimals", () => {
  test.each([
    [1234567890123, "1.23万亿"],
    [1e12, "1万亿"],
    [1.5e12, "1.50万亿"],
    [15.5e12, "15.5万亿"],
    [2e13, "20万亿"],
    [-3e12, "-3万亿"],
    [123456789, "1.23亿"],
    [2000000000, "20亿"],
    [100000000, "1亿"],
    [150000000, "1.50亿"],
    [1550000000, "15.5亿"],
    [250000, "25万"],
    [1234567, "123万"],
    [100000, "10万"],
    [123456, "12.3万"],
    [99999, "99,999"],
    [4321.6, "4,322"],
    [1000, "1,000"],
    [999.6, "1000"],
    [100, "100"],
    [123.4, "123"],
    [12.34, "12.3"],
    [10, "10"],
    [0, "0"],
    [0.5, "0.5"],
    [0.05, "0.05"],
    [0.1, "0.1"],
    [2, "2"],
    [1.25, "1.25"],
    [9.999, "10"],
    [0.001, "0"],
    [-0.001, "0"],
    [-4321.6, "-4,322"],
    [-250000, "-25万"],
    [-0.5, "-0.5"],
  ])("%s → %s", (value, text) => {
    expect(formatNumber(value)).toBe(text);
  });

  test.each([[undefined], [null], [NaN], [Infinity], ["12" as unknown as number]])("%s is missing → —", (value) => {
    expect(formatNumber(value)).toBe("—");
  });
});

test.each<[unknown, string, number | undefined, string]>([
  [1234, " MB", undefined, "1,234 MB"],
  [12.5, "%", 1, "12.5%"],
  [Infinity, " MB", undefined, "—"],
  [-Infinity, "%", 1, "—"],
  [NaN, " Kbps", undefined, "—"],
  ["12", " MB", undefined, "—"],
  [null, " GB", 2, "—"],
])("numberWithUnit(%s, %j, %s) → %s", (value, unit, decimals, text) => {
  expect(numberWithUnit(value as number, unit, decimals)).toBe(text);
});

describe("formatNumber with decimals", () => {
  test.each([
    [1234567.891, 2, "1,234,567.89"],
    [0.5, 2, "0.50"],
    [1000, 0, "1,000"],
    [-1234.5, 1, "-1,234.5"],
    [-0.001, 2, "0.00"],
    [NaN, 2, "—"],
  ])("%s with %s → %s", (value, decimals, text) => {
    expect(formatNumber(value, decimals)).toBe(text);
  });
});

test.each([
  [60, "1 小时"],
  [5, "5 分钟"],
  [120, "120 分钟"],
])("minutesWord(%s) → %s", (n, text) => {
  expect(minutesWord(n)).toBe(text);
});

test.each([
  ["cumulative", 5, "累计曲线"],
  [undefined, undefined, "累计曲线"],
  ["interval", 60, "分时 · 1 小时"],
  ["interval", 15, "分时 · 15 分钟"],
  ["interval", undefined, "分时曲线"],
  ["interval", 0, "分时曲线"],
])("curveWord(%s, %s) → %s", (curve, bucket, text) => {
  expect(curveWord(curve, bucket)).toBe(text);
});
