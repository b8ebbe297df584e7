import { describe, expect, test } from "vitest";
import { rankingDecimals, tileModel, tileSecondary } from "./tiles";
import type { WidgetRecord } from "./types";

const w = (type: string, config: Record<string, unknown>, data: Record<string, unknown>): WidgetRecord => ({ id: "w", type, title: "T", config, data });
const spark = (n: number) => Array.from({ length: n }, (_, i) => ({ t: 1000 + i * 300, v: i }));

describe("compact tiles", () => {
  test.each([
    ["stat rising 5%", w("stat", { unit: "次" }, { value: 105, previous: 100 }), "105", "▲ 5.0%", null],
    ["stat with previous 0 shows no change", w("stat", {}, { value: 105, previous: 0 }), "105", null, null],
    ["stat over critAbove", w("stat", { critAbove: 90, decimals: 1 }, { value: 95 }), "95.0", null, "down"],
    ["stat under warnBelow", w("stat", { warnBelow: 10 }, { value: 5 }), "5", null, "warn"],
    ["stat inverted fall is good", w("stat", { invert: true }, { value: 80, previous: 100 }), "80", "▼ 20%", null],
  ])("%s", (_name, widget, value, change, tone) => {
    const m = tileModel(widget);
    expect(m.value).toBe(value);
    expect(m.change?.text ?? null).toBe(change);
    expect(m.tone).toBe(tone);
  });

  test("an inverted fall is coloured good", () => {
    expect(tileModel(w("stat", { invert: true }, { value: 80, previous: 100 })).change?.tone).toBe("good");
  });

  test.each([
    [{ value: 92 }, {}, "down", 92, null],
    [{ value: 85 }, {}, "warn", 85, null],
    [{ value: 40 }, {}, null, 40, "ok"],
    [{ value: 300 }, { max: 200, unit: "GB" }, "down", 100, null],
    [{ value: 50 }, { max: 200, warn: 20, crit: 60 }, "warn", 25, null],
  ])("gauge %j %j", (data, config, tone, percent, barTone) => {
    const m = tileModel(w("gauge", config, data));
    expect(m.tone).toBe(tone);
    expect(m.bar?.percent).toBe(percent);
    expect(m.bar?.tone).toBe(barTone ?? tone);
  });

  test.each([
    [{ counts: { success: 11, failed: 1, running: 1, total: 14 }, expected: 16 }, "11/ 16", ["1 失败", "· 1 运行中"]],
    [{ counts: { success: 3, total: 3 } }, "3/ 3", ["无失败"]],
    [{}, "0/ 0", ["无失败"]],
  ])("progress %j", (data, value, lines) => {
    const m = tileModel(w("progress", {}, data));
    expect(m.value).toBe(value);
    expect(m.lines.map((l) => l.text)).toEqual(lines);
  });

  test.each([
    [{ unit: "次" }, { total: 4066, rows: [{ label: "工作台" }] }, "4,066", "第一名 · 工作台"],
    [{}, { total: 12.5, rows: [] }, "12.50", "暂无数据"],
    [{ decimals: 9 }, { total: 1 }, "1.000000", "暂无数据"],
  ])("ranking %j %j", (config, data, value, line) => {
    const m = tileModel(w("ranking", config, data));
    expect(m.value).toBe(value);
    expect(m.lines[0].text).toBe(line);
  });

  test("chart: last point of the first series and its sparkline", () => {
    const m = tileModel(w("chart", { unit: "ms", decimals: 0 }, { series: [{ points: spark(3) }, { points: [{ t: 1, v: 99 }] }] }));
    expect(m.value).toBe("2");
    expect(m.unit).toBe("ms");
    expect(m.spark).toHaveLength(3);
  });

  test("status: ok items over all items, a lamp each", () => {
    const m = tileModel(w("status", {}, { items: [{ status: "ok" }, { status: "down" }, { status: "ok" }] }));
    expect(m.value).toBe("2/ 3 正常");
    expect(m.lamps).toEqual(["ok", "down", "ok"]);
  });

  test("unknown kinds show a dash; mini code is carried for the runtime", () => {
    const m = tileModel({ type: "table", title: "x", config: { view: { miniCode: "export default () => null" } } });
    expect(m.value).toBe("—");
    expect(m.miniCode).toContain("export default");
  });

  test("ranking decimals", () => {
    expect(rankingDecimals(undefined, 3)).toBe(0);
    expect(rankingDecimals(undefined, 3.2)).toBe(2);
    expect(rankingDecimals(-2, 1)).toBe(0);
  });

  test.each([
    [0, { spark: false, secondary: true }],
    [1, { spark: true, secondary: false }],
    [2, { spark: true, secondary: true }],
  ])("with %i spark points", (n, expected) => {
    expect(tileSecondary(tileModel(w("stat", {}, { value: 1, spark: spark(n) })))).toEqual(expected);
  });
});
