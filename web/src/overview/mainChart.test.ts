import { describe, expect, test } from "vitest";
import { chartWindow, pickMainChart, rangeChoiceLabel, rangeChoices, windowStart } from "./mainChart";
import type { WidgetRecord } from "./types";

const chart = (config: Record<string, unknown>, data: Record<string, unknown>, id = "c"): WidgetRecord => ({ id, type: "chart", config, data });

describe("main chart choice", () => {
  test.each([
    ["no chart widget: histogram", [{ id: "s", type: "stat" }], null, "histogram"],
    ["a breakdown without own series kinds: usage trend", [chart({ series: [{ metric: "a" }] }, { breakdown: {} })], "c", "usage"],
    ["a breakdown whose series carry a kind: activity chart", [chart({ series: [{ metric: "a", kind: "bar" }] }, { breakdown: {} })], "c", "chart"],
    ["custom view code: usage trend", [chart({ view: { code: "x" } }, {})], "c", "usage"],
    ["a plain chart: activity chart", [{ id: "s", type: "stat" }, chart({}, {}, "c1"), chart({}, { breakdown: {} }, "c2")], "c1", "chart"],
  ])("%s", (_name, board, id, body) => {
    const main = pickMainChart(board as WidgetRecord[]);
    expect(main.body).toBe(body);
    expect(main.widget?.id ?? null).toBe(id);
  });
});

describe("range switch", () => {
  test("the window defaults to the 24 hours before now", () => {
    expect(chartWindow(undefined, 100_000)).toEqual({ from: 100_000 - 86_400, to: 100_000, hours: 24 });
    expect(chartWindow({ from: 0, to: 7 * 86_400 }, 1)).toEqual({ from: 0, to: 604_800, hours: 168 });
  });

  test.each([
    [24, ["1h", "6h", "24h"]],
    [168, ["1h", "6h", "24h", "7 天"]],
    [6, ["1h", "6h"]],
    [0.5, ["30m"]],
    [36, ["1h", "6h", "24h", "36h"]],
    [2.25, ["1h", "2.3h"]],
  ])("span of %s hours offers %j", (d, labels) => {
    expect(rangeChoices(d).map(rangeChoiceLabel)).toEqual(labels);
  });

  test("the window start aligns down to the bucket", () => {
    expect(windowStart(10_000, 1)).toBe(6_400);
    expect(windowStart(10_000, 1, 5)).toBe(6_300);
  });
});
