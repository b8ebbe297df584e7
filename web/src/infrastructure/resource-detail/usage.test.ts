import { describe, expect, test } from "vitest";
import {
  chosenMetric,
  consoleAddress,
  detailBody,
  fetchedText,
  metricOptions,
  metricValueText,
  rowsFromDetail,
  scaledSeries,
  stepText,
  usageSubline,
  usageTimeLabel,
  usageTitle,
  usageTooltipTime,
} from "./usage";

// 2024-03-01 00:00 in UTC+8.
const MIDNIGHT8 = Date.UTC(2024, 1, 29, 16, 0, 0) / 1000;

describe("usage panel words", () => {
  test.each<[number | undefined, string]>([
    [300, "每 5 分钟"],
    [3600, "每小时"],
    [900, "每 15 分钟"],
    [undefined, "项目采样"],
  ])("step %s reads %s", (step, text) => {
    expect(stepText(step)).toBe(text);
  });

  test("title: the server's title, else the served range's label and 用量", () => {
    expect(usageTitle({ title: "CDN 详情" }, "")).toBe("CDN 详情");
    expect(usageTitle({ range: "yesterday" }, "today")).toBe("昨日用量");
    expect(usageTitle({}, "7d")).toBe("7 天用量");
  });

  test("the small line names vendor, zone, step and area", () => {
    expect(usageSubline("edgeone", { step: 300, area: "oversea" })).toBe("EdgeOne · 北京时间 · 每 5 分钟 · 境外");
    expect(usageSubline("dogecloud", { step: 3600, area: "china" })).toBe("多吉云 · 北京时间 · 每小时 · 境内");
    expect(usageSubline("", {})).toBe("北京时间 · 项目采样");
  });

  test("times are written in UTC+8; a day range ends at 24:00", () => {
    const today = { range: "today", start: MIDNIGHT8, end: MIDNIGHT8 + 86_400 };
    const label = usageTimeLabel(today);
    expect(label(MIDNIGHT8 + 9.5 * 3600)).toBe("09:30");
    expect(label(MIDNIGHT8 + 86_400)).toBe("24:00");
    expect(usageTimeLabel({ range: "24h", start: MIDNIGHT8, end: MIDNIGHT8 + 86_400 })(MIDNIGHT8 + 86_400)).toBe("00:00");
    expect(usageTimeLabel({ range: "7d", start: MIDNIGHT8 - 6 * 86_400, end: MIDNIGHT8 + 86_400 })(MIDNIGHT8)).toBe("03-01");
    expect(usageTooltipTime(300)(MIDNIGHT8 + 600)).toBe("03-01 00:10 – 00:15");
    expect(usageTooltipTime(undefined)(MIDNIGHT8)).toBe("03-01 00:00");
    expect(fetchedText(MIDNIGHT8 + 3600 + 120)).toBe("01:02 更新");
  });

  test("metric values and curves use the unit scale of the largest value", () => {
    const r = {
      metrics: [{ metric: "traffic", label: "出站流量", unit: "B" }, { metric: "request", unit: "次" }],
      series: { traffic: { value: 1536, points: [{ t: 1, v: 512 }, { t: 2, v: 2 * 1024 * 1024 }] }, request: { value: 12 } },
    };
    expect(metricValueText(r, r.metrics[0])).toBe("1.50 KB");
    expect(metricValueText(r, r.metrics[1])).toBe("12 次");
    const { points, scale } = scaledSeries(r, r.metrics[0]);
    expect(scale.unit).toBe("MB");
    expect(points.map((p) => p.v)).toEqual([512 / 1024 / 1024, 2]);
    expect(chosenMetric(r, "request")?.metric).toBe("request");
    expect(chosenMetric(r, "gone")?.metric).toBe("traffic");
  });

  test("only web addresses open as the vendor console", () => {
    expect(consoleAddress("https://console.example.com/cdn")).toBe("https://console.example.com/cdn");
    expect(consoleAddress("javascript:alert(1)")).toBeNull();
    expect(consoleAddress("not a url")).toBeNull();
  });
});

describe("trend settings rows", () => {
  test("saving with every row removed sends an empty detail", () => {
    expect(detailBody("资源趋势", [])).toEqual({});
    expect(detailBody("", [{ metric: "cdn.visits_5m", label: "访问", unit: "次", agg: "sum" }])).toEqual({
      title: "",
      metrics: [{ metric: "cdn.visits_5m", label: "访问", unit: "次", agg: "sum" }],
    });
  });

  test("rows from a saved detail, unknown aggregations falling back to 最新", () => {
    expect(rowsFromDetail({ metrics: [{ metric: "a", agg: "p99" }, { metric: "b", label: "B", unit: "ms", agg: "max" }] })).toEqual([
      { metric: "a", label: "", unit: "", agg: "last" },
      { metric: "b", label: "B", unit: "ms", agg: "max" },
    ]);
    expect(rowsFromDetail({})).toEqual([]);
  });

  test("a metric chosen in another row is disabled; the row's own metric comes first", () => {
    const rows = [
      { metric: "a", label: "", unit: "", agg: "last" },
      { metric: "old", label: "", unit: "", agg: "last" },
    ];
    expect(metricOptions("old", ["a", "b", "old"], rows, 1)).toEqual([
      { value: "old", disabled: false },
      { value: "a", disabled: true },
      { value: "b", disabled: false },
    ]);
  });
});
