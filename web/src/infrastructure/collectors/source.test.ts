import { describe, expect, test } from "vitest";
import { canSave, EXAMPLE_SCRIPT, initialSource, intervalOf, savedNotice, sourceBody, sourceHint } from "./source";

describe("script data source", () => {
  test("defaults for a new source, the collector's values when editing", () => {
    expect(initialSource()).toEqual({ name: "GitHub 仓库统计", prefix: "github.", interval: "3600", command: EXAMPLE_SCRIPT });
    expect(
      initialSource({ id: "col_9", name: "统计", metricPrefix: "gh.", interval: 600, config: { command: "echo 1", editor: "source" } }),
    ).toEqual({ name: "统计", prefix: "gh.", interval: "600", command: "echo 1" });
  });

  test("the example asks with a User-Agent and a 15 s limit and prints metrics", () => {
    expect(EXAMPLE_SCRIPT).toContain('"User-Agent": "Corvane"');
    expect(EXAMPLE_SCRIPT).toContain("timeout=15");
    expect(EXAMPLE_SCRIPT).toMatch(/"metrics": \{"stars".*"forks"/);
  });

  test.each([
    [{ name: "a", prefix: "p.", interval: "60", command: "echo 1" }, true],
    [{ name: "  ", prefix: "p.", interval: "60", command: "echo 1" }, false],
    [{ name: "a", prefix: "", interval: "60", command: "echo 1" }, false],
    [{ name: "a", prefix: "p.", interval: "60", command: " \n " }, false],
  ])("can save %o: %s", (form, ok) => {
    expect(canSave(form)).toBe(ok);
  });

  test.each([
    ["3600", 3600],
    ["30", 60],
    ["999999", 86400],
    ["abc", 3600],
    ["", 3600],
  ])("period %s is sent as %s", (text, n) => {
    expect(intervalOf(text)).toBe(n);
  });

  test("the body carries the id only when editing and always the confirmation", () => {
    const f = { name: " 统计 ", prefix: "gh.", interval: "600", command: "echo 1" };
    expect(sourceBody(f)).toEqual({ name: "统计", prefix: "gh.", interval: 600, command: "echo 1", confirmed: true });
    expect(sourceBody(f, "col_9")).toMatchObject({ id: "col_9" });
  });

  test.each([
    [true, { status: "ok", values: { stars: 1 } }, "已添加演示指标，未执行脚本"],
    [false, { status: "ok", values: { stars: 1, forks: 2 } }, "已采集 github.stars、github.forks"],
    [false, { status: "down", values: {} }, "已保存，首次采集异常，请检查采集器"],
    [false, null, "已保存，首次采集异常，请检查采集器"],
  ])("demo %s, result %o", (demo, result, text) => {
    expect(savedNotice(demo, "github.", result)).toBe(text);
  });

  test("the hint names the current prefix", () => {
    expect(sourceHint("gh.")).toBe(
      '示例依赖 Python 3。将 repo 换成公开仓库，或自行输出数字或 JSON，如 {"metrics":{"stars":123}}。在组件编辑器内选择 gh.stars 即可使用历史数据。',
    );
  });
});
