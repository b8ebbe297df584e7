import { describe, expect, test } from "vitest";
import {
  cardView,
  dayNumber,
  headLine,
  pageData,
  pageStyle,
  sectionOrder,
  sections,
  serviceCells,
  serviceRate,
  valueText,
  vitals,
} from "./model";
import { checkToken, tokenFromHash } from "./token";
import type { PublicBoard, PublicCard } from "./types";

const AT = "2025-03-10T04:00:00.000Z"; // 12:00 in UTC+8
const TODAY = dayNumber(Date.parse(AT));
const HEX = "0123456789abcdef".repeat(3);

describe("share tokens", () => {
  test.each([
    ["sb_" + HEX, "share"],
    ["sb_" + HEX.toUpperCase(), "invalid"],
    ["sb_" + HEX.slice(1), "invalid"],
    ["sb_" + HEX + "0", "invalid"],
    ["xx_" + HEX, "invalid"],
    [HEX, "invalid"],
    ["demo_sample", "demo"],
    ["demo_", "invalid"],
    ["", "invalid"],
  ])("%s is %s", (token, kind) => {
    expect(checkToken(token).kind).toBe(kind);
  });

  test("the token is the fragment without its hash", () => {
    expect(tokenFromHash("#demo_3")).toBe("demo_3");
    expect(tokenFromHash("")).toBe("");
  });
});

describe("sections", () => {
  test.each([
    [undefined, ["metrics", "tasks", "services", "servers", "architecture", "charts"]],
    [["tasks", "metrics"], ["tasks", "metrics", "services", "servers", "architecture", "charts"]],
    [["charts", "bogus", "charts", "servers"], ["charts", "servers", "metrics", "tasks", "services", "architecture"]],
  ])("order %j", (order, expected) => {
    expect(sectionOrder({ order: order as string[] | undefined })).toEqual(expected);
  });

  const value = (id: string): PublicCard => ({ id, title: id, type: "stat", value: 1 });
  const chart = (id: string): PublicCard => ({ id, title: id, type: "chart", series: [] });

  test("only sections with content are shown, and a board without charts has no charts section", () => {
    const board: PublicBoard = { at: AT, tasks: false, cards: [value("a"), value("b")], services: [], servers: [{ id: "s" }], graph: null };
    expect(sections(board).map((s) => s.name)).toEqual(["metrics", "servers"]);
    const withTasks = sections({ ...board, tasks: true, cards: [chart("c")], graph: { resources: [{ id: "r" }], config: {} } });
    expect(withTasks.map((s) => s.name)).toEqual(["tasks", "servers", "architecture", "charts"]);
  });

  test("titles, headings and column counts come from the design", () => {
    const cards = [value("a"), value("b"), value("c"), value("d"), value("e"), value("f"), value("g"), chart("h")];
    const plain = sections({ cards, servers: [{ id: "s" }] });
    expect(plain.map((s) => [s.name, s.title, s.heading, s.columns])).toEqual([
      ["metrics", "核心指标", false, 5],
      ["servers", "服务器状态", false, 0],
      ["charts", "监控趋势", true, 2],
    ]);
    const designed = sections({
      cards: [value("a"), value("b")],
      servers: [{ id: "s" }],
      design: { sections: { metrics: { title: "关键", columns: 12, color: "#112233" }, servers: { title: "机器", columns: 1, color: "red" } } },
    });
    expect(designed.map((s) => [s.title, s.heading, s.columns, s.color])).toEqual([
      ["关键", true, 8, "#112233"],
      ["机器", true, 1, undefined],
    ]);
    expect(sections({ cards: [value("a"), value("b")] })[0].columns).toBe(2);
  });

  test.each([
    [{ span: 4 }, 2, 2],
    [{ span: 4 }, 0, 4],
    [{ span: 9 }, 0, 5],
    [{}, 3, 1],
    [{ span: 0 }, 3, 1],
  ])("card style %j in a section of %i columns spans %i", (style, columns, span) => {
    expect(cardView({ id: "x", type: "stat", style }, 0, columns).span).toBe(span);
  });

  test("a card takes its style's title and colour, else its own title and a palette colour", () => {
    expect(cardView({ id: "x", title: "原名", style: { title: "新名", color: "#aabbcc" } }, 0, 2)).toMatchObject({ title: "新名", color: "#aabbcc" });
    expect(cardView({ id: "x", title: "原名", style: { color: "url(x)" } }, 5, 2)).toMatchObject({ title: "原名", color: "var(--s2)" });
  });
});

describe("service availability", () => {
  const days = [
    { day: TODAY, ok: 100, warn: 3, down: 2 },
    { day: TODAY - 1, ok: 288, warn: 1, down: 0 },
    { day: TODAY - 2, ok: 288, warn: 0, down: 0 },
    { day: TODAY - 200, ok: 5, warn: 0, down: 5 },
  ];

  test("90 cells end today; warnings and failures colour a day by its worst sample", () => {
    const cells = serviceCells(days, TODAY);
    expect(cells).toHaveLength(90);
    expect(cells[0].day).toBe(TODAY - 89);
    expect(cells.slice(-3).map((c) => c.state)).toEqual(["ok", "warn", "down"]);
    expect(cells[89].text).toBe("2025-03-10 · 正常 100 / 警告 3 / 异常 2");
    expect(cells[0]).toMatchObject({ state: "unknown", text: "2024-12-11 · 暂无采样" });
  });

  test("the rate counts the shown days only", () => {
    expect(serviceRate(days, TODAY)).toBe(`正常采样率 ${((676 * 100) / 682).toFixed(2)}% · 682 次`);
    expect(serviceRate([], TODAY)).toBe("等待采样");
  });

  test("the day number follows UTC+8", () => {
    expect(dayNumber(Date.parse("2025-03-09T15:59:59Z"))).toBe(dayNumber(Date.parse("2025-03-09T00:00:00Z")));
    expect(dayNumber(Date.parse("2025-03-09T16:00:00Z"))).toBe(TODAY);
  });
});

describe("server vitals", () => {
  const now = Date.parse(AT);
  test("values, bars and the small lines", () => {
    const v = vitals(
      {
        monitor: {
          lastRun: new Date(now - 120_000).toISOString(),
          lastValues: { cpu_pct: 41.256, mem_pct: 120, mem_used_mb: 5717, mem_total_mb: 7940, disk_pct: -3, disk_total_gb: 200 },
        },
      },
      now,
    );
    expect(v.map((x) => [x.label, x.value, x.fill, x.note])).toEqual([
      ["CPU", "41.26%", 41.256, "2 分钟前"],
      ["内存", "120%", 100, "5,717 / 7,940 MB"],
      ["磁盘", "-3%", 0, "共 200 GB"],
    ]);
  });

  test("without readings", () => {
    expect(vitals({ monitor: null }, now).map((x) => [x.value, x.fill, x.note])).toEqual([
      ["—", null, "暂无采样"],
      ["—", null, "暂无采样"],
      ["—", null, "暂无采样"],
    ]);
  });
});

describe("page", () => {
  test.each([
    [1234.567, "1,234.57"],
    [0, "0"],
    [undefined, "—"],
    ["12", "—"],
  ])("value %j reads %s", (v, out) => {
    expect(valueText(v)).toBe(out);
  });

  test("the head line marks demo data", () => {
    expect(headLine({ at: AT }, true)).toMatch(/^演示数据 · .+ 更新 · 每 30 秒刷新$/);
    expect(headLine({ at: AT }, false)).not.toContain("演示数据");
  });

  test("page-mode data leaves out card styles and repeats the log as tasks", () => {
    const logs = [{ id: "tsk_1", name: "周报生成", status: "success" }];
    const data = pageData({ title: "看板", at: AT, logs, cards: [{ id: "w1", type: "stat", value: 3, style: { code: "x" } }] });
    expect(data).toMatchObject({ title: "看板", at: AT, cards: [{ id: "w1", type: "stat", value: 3 }], tasks: logs, logs, graph: null });
    expect((data.cards as object[])[0]).not.toHaveProperty("style");
  });

  test("page style keeps design values within their limits", () => {
    const design = { width: 5000, gap: 2, radius: 12, accent: "#ff0000", background: "#ffffff", darkBackground: "black" };
    expect(pageStyle(design, false)).toEqual({
      "--board-width": "2400px",
      "--board-gap": "4px",
      "--board-radius": "12px",
      "--board-accent": "#ff0000",
      "--board-bg": "#ffffff",
    });
    expect(pageStyle(design, true)).not.toHaveProperty("--board-bg");
  });
});
