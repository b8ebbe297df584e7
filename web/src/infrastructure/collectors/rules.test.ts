import { describe, expect, test } from "vitest";
import { deleteServerText } from "../servers/rules";
import { removeResourceText } from "../resources/rules";
import { deleteCollectorText, intervalLabel, intervalOptions, isPush, lampStatus, runNotice, typeLabel, valueChips } from "./rules";

describe("schedule choice", () => {
  test("an interval of 45 s comes first, then the standard choices ascending", () => {
    expect(intervalOptions(45)).toEqual([45, 60, 120, 300, 600, 900, 1800, 3600]);
  });
  test("an odd interval is sorted in; a standard one is not repeated", () => {
    expect(intervalOptions(5400)).toEqual([60, 120, 300, 600, 900, 1800, 3600, 5400]);
    expect(intervalOptions(300)).toEqual([60, 120, 300, 600, 900, 1800, 3600]);
    expect(intervalOptions(undefined)).toHaveLength(7);
  });
  test.each([
    [45, "每 45 秒"],
    [60, "每 1 分钟"],
    [90, "每 1.5 分钟"],
    [1800, "每 30 分钟"],
    [3600, "每 1 小时"],
    [5400, "每 1.5 小时"],
  ])("%s s reads %s", (s, label) => {
    expect(intervalLabel(s)).toBe(label);
  });
});

describe("collector states", () => {
  test.each([
    [{ enabled: true, lastStatus: "ok" }, "ok"],
    [{ enabled: true, lastStatus: "down", status: "ok" }, "down"],
    [{ enabled: false, lastStatus: "down" }, "unknown"],
    [{ enabled: false, lastStatus: "ok" }, "unknown"],
    [{ status: "warn" }, "warn"],
    [{}, "unknown"],
  ])("%o shows the %s lamp", (c, lamp) => {
    expect(lampStatus(c)).toBe(lamp);
  });

  test("types have labels, unknown ones show their code; push has no schedule", () => {
    expect([typeLabel("ssh_command"), typeLabel("push"), typeLabel("grpc")]).toEqual(["远程命令", "外部推送", "grpc"]);
    expect([isPush({ type: "push" }), isPush({ type: "http" })]).toEqual([true, false]);
  });
});

test.each([
  [{ status: "ok", message: "HTTP 200 · 92ms" }, "API 健康：正常 · HTTP 200 · 92ms", "info"],
  [{ status: "down", message: "dial tcp: i/o timeout" }, "API 健康：异常 · dial tcp: i/o timeout", "error"],
  [{ status: "warn" }, "API 健康：注意 · ", "info"],
  [{ status: "skipped", message: "x" }, "API 健康：skipped · x", "info"],
  [{ status: "success", message: "" }, "API 健康：成功 · ", "info"],
  [{ ok: true }, "API 健康： · ", "info"],
])("run result %o", (result, text, kind) => {
  expect(runNotice("API 健康", result)).toEqual({ text, kind });
});

test("value chips: first eight, general number format", () => {
  const values = Object.fromEntries(Array.from({ length: 10 }, (_, i) => ["k" + i, i * 1000.4]));
  const chips = valueChips(values);
  expect(chips).toHaveLength(8);
  expect(chips.slice(0, 3)).toEqual(["k0 0", "k1 1,000", "k2 2,001"]);
  expect(valueChips({ up: 1, latency_ms: null })).toEqual(["up 1", "latency_ms —"]);
});

test.each([
  [deleteCollectorText("API 健康"), "删除采集器「API 健康」？历史数据会保留。"],
  [removeResourceText("写作 API"), "移除资源「写作 API」？"],
  [deleteServerText("hk-api-1"), "删除服务器「hk-api-1」？相关采集器会失败。"],
])("confirmation %s", (text, expected) => {
  expect(text).toBe(expected);
});
