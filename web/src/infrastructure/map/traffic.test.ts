import { describe, expect, test } from "vitest";
import { validTopology } from "./graph";
import { curveModeText, readTraffic, seriesFigure, trafficKinds, trafficPeriod, trafficSpecs, trafficTitle, trafficUnit } from "./traffic";

// 2024-03-01 12:00 in UTC+8.
const NOON8 = Date.UTC(2024, 2, 1, 4, 0, 0) / 1000;

const topo = (groups: object[], extra: object = {}) => validTopology({ groups, links: [], ...extra })!;

describe("default traffic chart", () => {
  test("kinds, series and titles follow the groups that name metrics", () => {
    const both = topo([
      { name: "网站", resource_ids: [], traffic_metric: "cdn.traffic_mb_5m", requests_metric: "cdn.visits_5m" },
      { name: "应用", resource_ids: [] },
    ]);
    expect(trafficKinds(both)).toEqual(["traffic", "requests"]);
    expect(trafficSpecs(both, "requests")).toEqual([{ name: "网站", metric: "cdn.visits_5m" }]);
    expect(trafficTitle(trafficSpecs(both, "traffic"), "traffic")).toBe("网站流量");
    expect(trafficTitle([{ name: "a" }, { name: "b" }], "requests")).toBe("项目请求量");
    expect(trafficUnit(both, "requests")).toBe("次");
    expect(trafficUnit(both, "traffic")).toBe("MB");
    expect(trafficUnit(topo([], { traffic_unit: "GB" }), "traffic")).toBe("GB");
    expect(trafficKinds(topo([{ name: "a", resource_ids: [], requests_metric: "r" }]))).toEqual(["requests"]);
    expect(trafficKinds(topo([{ name: "a", resource_ids: [] }]))).toEqual([]);
  });

  test("a list answer is cumulative; with daily totals only today's samples (UTC+8) stay, the last one being the total", () => {
    const yesterday = NOON8 - 13 * 3600;
    const list = [
      { t: yesterday, v: 900 },
      { t: NOON8 - 3600, v: 40 },
      { t: NOON8, v: 55 },
    ];
    expect(readTraffic(list, true, NOON8)).toEqual({ points: list.slice(1), total: 55, mode: "cumulative" });
    expect(readTraffic(list, false, NOON8).points).toHaveLength(3);
    expect(readTraffic([], true, NOON8).total).toBeNull();
  });

  test("an object answer is a daily usage series used as it stands", () => {
    const daily = { mode: "interval", usageBucketMinutes: 60, total: 120, from: 10, to: 20, points: [{ t: 10, v: 3 }] };
    expect(readTraffic(daily, true, NOON8)).toEqual({ points: daily.points, total: 120, mode: "interval", bucketMinutes: 60, from: 10, to: 20 });
    expect(curveModeText(readTraffic(daily, true, NOON8), "24h")).toBe("分时 · 1 小时");
    expect(curveModeText(readTraffic({ ...daily, usageBucketMinutes: 15 }, true, NOON8), "24h")).toBe("分时 · 15 分钟");
    expect(curveModeText(readTraffic({ ...daily, mode: "cumulative" }, true, NOON8), "7d")).toBe("累计曲线 · 每日零点重置");
    expect(curveModeText(readTraffic({ ...daily, mode: "cumulative" }, true, NOON8), "6h")).toBe("累计曲线");
  });

  test("figures above the chart", () => {
    const reading = readTraffic({ mode: "cumulative", total: 1234.567, from: 0, to: 1, points: [{ t: 0, v: 1 }] }, true, NOON8);
    expect(seriesFigure({ name: "网站", loading: false, error: false, reading }, false, "traffic", "MB")).toBe("1,234.57 MB");
    expect(seriesFigure({ name: "网站", loading: false, error: false, reading }, true, "requests", "次")).toBe("网站 1,235 次");
    expect(seriesFigure({ name: "网站", loading: true, error: false }, false, "traffic", "MB")).toBe("加载中…");
    expect(seriesFigure({ name: "网站", loading: false, error: true }, true, "traffic", "MB")).toBe("网站 读取失败");
    expect(seriesFigure({ name: "网站", loading: false, error: false, reading: readTraffic([], true, NOON8) }, false, "traffic", "MB")).toBe("暂无采样");
    expect(trafficPeriod(true, "7d")).toBe("今日累计 · UTC+8");
    expect(trafficPeriod(false, "7d")).toBe("近 7 天");
  });
});
