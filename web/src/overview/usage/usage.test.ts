import { describe, expect, test } from "vitest";
import { bucketDetail, bucketStart, bucketTick, byteUnitValue, niceStep, rangeOptionLabel, rangeOptions, shareText, stepWord } from "./format";
import {
  NO_SELECTION,
  aggregateLines,
  bucketLeaders,
  bucketTotals,
  chooseBody,
  drawnLines,
  groupBreakdown,
  highlightOf,
  lineValueAt,
  pressBucket,
  projectLines,
  rankingRows,
  readBreakdown,
  singleLineLabel,
  styleLines,
  timeLabelBuckets,
  visibleRows,
  type Selection,
  type UsageSeries,
} from "./model";
import type { ProjectSummary } from "../types";

// 2026-05-22 00:00 in UTC+8.
const MIDNIGHT = Date.UTC(2026, 4, 21, 16, 0, 0) / 1000;
const H = 3600;

const summaries = (pairs: [string, string][]): ProjectSummary[] => pairs.map(([id, name]) => ({ project: { id, name } }));

describe("formats", () => {
  test.each([
    [1500, "KB", "1.5 MB"],
    [0.004, "", "<0.01"],
    [0.004, "MB", "4 KB"],
    [0.5, "B", "0.5 B"],
    [2_500_000_000, "PB", "2,500,000,000 PB"],
    [1234567, "次", "1,234,567 次"],
    [12.345, undefined, "12.35"],
    [null, "MB", "—"],
  ])("byte-unit value %s %s → %s", (v, unit, text) => {
    expect(byteUnitValue(v as number | null, unit)).toBe(text);
  });

  test.each([
    [null, 10, "—"],
    [5, 0, "—"],
    [5, undefined, "—"],
    [1, 2000, "<0.1%"],
    [0, 50, "0.0%"],
    [1, 3, "33.3%"],
  ])("share %s of %s → %s", (v, total, text) => {
    expect(shareText(v as number | null, total as number | undefined)).toBe(text);
  });

  test.each([
    [1234, 400],
    [0, 0.3],
    [1, 0.3],
    [0.4, 0.1],
    [100, 30],
    [99, 30],
    [1601, 500],
  ])("nice step of %s is %s", (max, step) => {
    expect(niceStep(max)).toBeCloseTo(step, 10);
  });

  test.each([
    [86_400, "每天"],
    [3600, "每小时"],
    [900, "每 15 分钟"],
  ])("step word of %s", (step, word) => expect(stepWord(step)).toBe(word));

  test("the range switch adds the widget's own range in order of hours", () => {
    expect(rangeOptions("24h")).toEqual(["1h", "6h", "24h", "7d", "30d"]);
    expect(rangeOptions("3d")).toEqual(["1h", "6h", "24h", "3d", "7d", "30d"]);
    expect(rangeOptions("nonsense")).toEqual(["1h", "6h", "24h", "7d", "30d"]);
    expect(["1h", "7d"].map(rangeOptionLabel)).toEqual(["1h", "7 天"]);
  });
});

describe("bucket starts and labels (UTC+8)", () => {
  test.each([
    // Hourly steps start on the hour grid even when `from` does not.
    ["hourly, unaligned from", { from: MIDNIGHT + 1800, to: MIDNIGHT + 5 * H, step: H }, 0, MIDNIGHT, "00:00", "05/22 00:30 – 01:00"],
    ["hourly, second bucket", { from: MIDNIGHT + 1800, to: MIDNIGHT + 5 * H, step: H }, 1, MIDNIGHT + H, "01:00", "05/22 01:00 – 02:00"],
    // The last bucket ends after `to`: it is still open.
    ["hourly, open bucket", { from: MIDNIGHT, to: MIDNIGHT + 2 * H + 600, step: H }, 2, MIDNIGHT + 2 * H, "02:00", "05/22 02:00 – 02:10 · 统计中"],
    // Whole days start at `from` itself.
    ["daily", { from: MIDNIGHT - 86_400, to: MIDNIGHT + 86_400, step: 86_400 }, 1, MIDNIGHT, "05/22", "05/22"],
    ["daily, open", { from: MIDNIGHT, to: MIDNIGHT + 3600, step: 86_400 }, 0, MIDNIGHT, "05/22", "05/22 · 统计中"],
  ])("%s", (_name, b, i, start, tick, detail) => {
    expect(bucketStart(b.from, b.step, i)).toBe(start);
    expect(bucketTick(b, i)).toBe(tick);
    expect(bucketDetail(b, i)).toBe(detail);
  });

  test("time labels: seven spread buckets, every other one dropped on narrow plots", () => {
    expect(timeLabelBuckets(25, 800)).toEqual([0, 4, 8, 12, 16, 20, 24]);
    expect(timeLabelBuckets(25, 500)).toEqual([0, 8, 16, 24]);
    expect(timeLabelBuckets(3, 800)).toEqual([0, 1, 2]);
  });
});

const breakdown = (sources: { project: string; label?: string; values: (number | null)[] }[], from = MIDNIGHT, step = H) =>
  readBreakdown({ breakdown: { from, to: from + sources[0].values.length * step, step, sources } })!;

describe("grouping the breakdown", () => {
  test("sources merge by project; groups order by total with null totals last, ties keep order", () => {
    const b = breakdown([
      { project: "a", label: "A 源", values: [1, null, 2] },
      { project: "b", label: "B", values: [null, null, null] },
      { project: "c", label: "C", values: [3, 0, 0] },
      { project: "a", label: "A 二", values: [null, null, 4] },
      { project: "d", label: "D", values: [1, 1, 1] },
    ]);
    const groups = groupBreakdown(b, summaries([["a", "项目甲"]]));
    expect(groups.map((g) => [g.id, g.name, g.total, g.color])).toEqual([
      ["a", "项目甲", 7, "var(--stack-1)"],
      ["c", "C", 3, "var(--stack-3)"],
      ["d", "D", 3, "var(--stack-4)"],
      ["b", "B", null, "var(--stack-2)"],
    ]);
    expect(groups[0].values).toEqual([1, null, 6]);
    expect(bucketTotals(groups, b.n)).toEqual([5, 1, 7]);
  });

  test("the eleventh and twelfth projects get computed hues", () => {
    const b = breakdown(Array.from({ length: 12 }, (_, i) => ({ project: "p" + i, values: [12 - i] })));
    const colors = groupBreakdown(b, []).map((g) => g.color);
    expect(colors.slice(0, 10)).toEqual(Array.from({ length: 10 }, (_, i) => `var(--stack-${i + 1})`));
    expect(colors.slice(10)).toEqual(["hsl(295, 60%, 56%)", "hsl(72.5, 60%, 56%)"]);
  });

  test("a bucket's tooltip names the three largest and sums the rest", () => {
    const b = breakdown([
      { project: "a", values: [5] },
      { project: "b", values: [9] },
      { project: "c", values: [0] },
      { project: "d", values: [7] },
      { project: "e", values: [2] },
      { project: "f", values: [1] },
    ]);
    const { top, rest } = bucketLeaders(groupBreakdown(b, []), 0);
    expect(top.map((r) => [r.group.id, r.value])).toEqual([
      ["b", 9],
      ["d", 7],
      ["a", 5],
    ]);
    expect(rest).toEqual({ count: 2, sum: 3 });
  });
});

const pts = (...pairs: [number, number][]) => pairs.map(([t, v]) => ({ t, v }));
const series = (project: string, counter: string | undefined, points: { t: number; v: number }[], color?: string): UsageSeries => ({
  project,
  metric: project + ".m",
  label: project,
  counter,
  color,
  points,
});

describe("line aggregation", () => {
  const T10 = MIDNIGHT + 10 * H;
  test.each([
    [
      "two daily series: the later time sums both latest values",
      [series("a", "daily", pts([T10, 100])), series("a", "daily", pts([T10 + 300, 40]))],
      undefined,
      pts([T10, 100], [T10 + 300, 140]),
    ],
    [
      "after UTC+8 midnight the earlier day's values no longer count",
      [series("a", "daily", pts([MIDNIGHT - 600, 500])), series("a", "daily", pts([MIDNIGHT + 300, 7]))],
      undefined,
      pts([MIDNIGHT - 600, 500], [MIDNIGHT + 300, 7]),
    ],
    [
      "total counters keep their latest value across midnight",
      [series("a", "total", pts([MIDNIGHT - 600, 500])), series("a", "daily", pts([MIDNIGHT + 300, 7]))],
      undefined,
      pts([MIDNIGHT - 600, 500], [MIDNIGHT + 300, 507]),
    ],
    [
      "interval series add up at the same time only",
      [series("a", "interval", pts([T10, 3], [T10 + 60, 4])), series("b", "interval", pts([T10, 5]))],
      undefined,
      pts([T10, 8], [T10 + 60, 4]),
    ],
    [
      "with a bucket every point is summed into its aligned time",
      [series("a", "daily", pts([T10 + 60, 3], [T10 + 240, 4], [T10 + 330, 1]))],
      5,
      pts([T10, 7], [T10 + 300, 1]),
    ],
  ])("%s", (_name, list, bucket, out) => {
    expect(aggregateLines(list, MIDNIGHT - H, MIDNIGHT + 24 * H, bucket)).toEqual(out);
  });

  test("points outside the window are left out", () => {
    const list = [series("a", "interval", pts([MIDNIGHT - 1, 9], [MIDNIGHT, 1], [MIDNIGHT + H, 2], [MIDNIGHT + H + 1, 9]))];
    expect(aggregateLines(list, MIDNIGHT, MIDNIGHT + H)).toEqual(pts([MIDNIGHT, 1], [MIDNIGHT + H, 2]));
  });

  test("project lines: grouped by first appearance, first colour, daily only when all are", () => {
    const lines = projectLines(
      [series("b", "daily", pts([MIDNIGHT, 1])), series("a", "total", pts([MIDNIGHT, 2])), series("b", "daily", pts([MIDNIGHT, 3]), "#123")],
      MIDNIGHT,
      MIDNIGHT + H,
    );
    expect(lines.map((l) => [l.project, l.color, l.counter, l.points])).toEqual([
      ["b", "#123", "daily", pts([MIDNIGHT, 4])],
      ["a", "", undefined, pts([MIDNIGHT, 2])],
    ]);
  });

  test.each([
    ["projectOverlay", ["#123", "var(--stack-2)", "hsl(275, 65%, 55%)"]],
    ["projects", ["#123", "var(--s2)", "var(--s3)"]],
  ] as const)("line colours for %s", (layout, colors) => {
    const groups = groupBreakdown(breakdown([{ project: "a", values: [1] }, { project: "b", label: "乙", values: [5] }]), []);
    const lines = projectLines(
      [series("a", "daily", pts([MIDNIGHT, 1]), "#123"), series("b", "daily", pts([MIDNIGHT, 1])), series("z", "daily", pts([MIDNIGHT, 1]))],
      MIDNIGHT,
      MIDNIGHT + H,
    );
    const styled = styleLines(lines, groups, layout);
    expect(styled.lines.map((l) => l.color)).toEqual(colors);
    expect(styled.lines.map((l) => l.label)).toEqual(["a", "乙", "z"]);
    // The group follows its line's colour.
    expect(styled.groups.find((g) => g.id === "a")?.color).toBe("#123");
  });

  test.each([
    ["a bucket length", { usageBucketMinutes: 5, usageCurve: "interval" }, [undefined], "5 分钟合计"],
    ["interval without a bucket", { usageCurve: "interval" }, ["daily"], "分时合计"],
    ["cumulative with day counters", { usageCurve: "cumulative" }, ["total", "daily"], "当日累计"],
    ["cumulative with a counter-less series", { usageCurve: "cumulative" }, [undefined], "当日累计"],
    ["cumulative running totals", { usageCurve: "cumulative" }, ["total"], "累计总量"],
  ])("single line label: %s", (_n, data, counters, label) => {
    expect(singleLineLabel(data, counters.map((c) => series("a", c, [])))).toBe(label);
  });
});

describe("body choice", () => {
  test.each([
    [{ data: {}, code: true, layout: null, groups: 0, loading: false }, "custom"],
    [{ data: undefined, code: true, layout: null, groups: 0, loading: true }, "skeleton"],
    [{ data: {}, code: false, layout: "projects", groups: 2, loading: false }, "projects"],
    [{ data: {}, code: false, layout: "projectOverlay", groups: 0, loading: false }, "empty"],
    [{ data: {}, code: false, layout: null, groups: 1, loading: false }, "bars"],
    [{ data: undefined, code: false, layout: "projects", groups: 0, loading: false }, "empty"],
  ] as const)("%j → %s", (input, body) => {
    expect(chooseBody(input)).toBe(body);
  });
});

describe("linked selection", () => {
  const sel = (s: Partial<Selection>): Selection => ({ ...NO_SELECTION, ...s });

  test.each([
    ["unlinked press selects the bucket", sel({ hovered: 2 }), 2, "a", false, sel({ selected: 2 })],
    ["unlinked press again clears it", sel({ selected: 2 }), 2, null, false, sel({})],
    ["a press beside the segments toggles the bucket only", sel({ chosen: "a", selected: 1 }), 3, null, true, sel({ chosen: "a", selected: 3 })],
    ["a segment chooses its project and selects the bucket", sel({}), 2, "a", true, sel({ chosen: "a", selected: 2 })],
    ["another project's segment switches the choice and keeps the bucket", sel({ chosen: "a", selected: 2 }), 2, "b", true, sel({ chosen: "b", selected: 2 })],
    ["the same segment again clears both", sel({ chosen: "a", selected: 2 }), 2, "a", true, sel({})],
    ["the chosen project's segment in another bucket clears the choice, selects that bucket", sel({ chosen: "a", selected: 2 }), 4, "a", true, sel({ selected: 4 })],
  ])("%s", (_n, before, bucket, segment, linked, after) => {
    expect(pressBucket(before, bucket, segment, linked)).toEqual(after);
  });

  test("the highlight is the chosen project, else the previewed one", () => {
    expect(highlightOf(sel({ preview: "b" }))).toBe("b");
    expect(highlightOf(sel({ chosen: "a", preview: "b" }))).toBe("a");
  });

  test("a chosen project draws only its line", () => {
    const lines = [{ project: "a" }, { project: "b" }];
    expect(drawnLines(lines, null)).toEqual(lines);
    expect(drawnLines(lines, "b")).toEqual([{ project: "b" }]);
  });

  const groups = groupBreakdown(
    breakdown([
      { project: "a", values: [1, 9] },
      { project: "b", values: [5, null] },
      { project: "c", values: [4, 0] },
      { project: "d", values: [3, 2] },
      { project: "e", values: [null, null] },
    ]),
    [],
  );

  test("ranking: group order without a bucket; a selected bucket ranks by its values, empty last", () => {
    // Totals a 10, b 5, d 5, c 4, e none: equal totals keep their first appearance.
    expect(rankingRows(groups, null).map((r) => [r.group.id, r.value])).toEqual([["a", 10], ["b", 5], ["d", 5], ["c", 4], ["e", null]]);
    expect(rankingRows(groups, 1).map((r) => [r.group.id, r.value])).toEqual([["a", 9], ["d", 2], ["c", 0], ["b", null], ["e", null]]);
  });

  test("folded ranking shows three rows plus the highlighted one further down", () => {
    const rows = rankingRows(groups, null);
    expect(visibleRows(rows, true, null).map((r) => r.group.id)).toEqual(["a", "b", "d"]);
    expect(visibleRows(rows, true, "e").map((r) => r.group.id)).toEqual(["a", "b", "d", "e"]);
    expect(visibleRows(rows, true, "b").map((r) => r.group.id)).toEqual(["a", "b", "d"]);
    expect(visibleRows(rows, false, null)).toHaveLength(5);
  });

  test("a line's shown value is its latest sample in the shown bucket, else its last point", () => {
    const b = { from: MIDNIGHT, to: MIDNIGHT + 3 * H, step: H };
    const points = pts([MIDNIGHT + 60, 1], [MIDNIGHT + 1800, 2], [MIDNIGHT + H + 60, 3], [MIDNIGHT + 2 * H + 60, 4]);
    expect(lineValueAt(points, b, 0)?.v).toBe(2);
    expect(lineValueAt(points, b, null)?.v).toBe(4);
    expect(lineValueAt(pts([MIDNIGHT, 1]), b, 2)?.v).toBe(1);
  });
});
