import { describe, expect, test } from "vitest";
import {
  abnormalFirst,
  activityHistogram,
  dialTicks,
  filterProjects,
  healthFacts,
  healthKey,
  laneCount,
  projectNameOf,
  recentActivity,
  sameLevels,
  sameNames,
  severityWord,
  sidePills,
} from "./rules";
import type { ProjectSummary } from "./types";

const summary = (id: string, status: string, extra: Partial<ProjectSummary> = {}, project: Partial<ProjectSummary["project"]> = {}): ProjectSummary => ({
  project: { id, name: id, ...project },
  status,
  ...extra,
});

describe("dial", () => {
  const arcs = (levels: string[]) => {
    const ticks = dialTicks(levels);
    const sizes = new Map<number, number>();
    // Project k owns the ticks whose arc index points at it.
    ticks.forEach((_, f) => {
      const k = Math.floor((f * levels.length) / 60);
      sizes.set(k, (sizes.get(k) ?? 0) + 1);
    });
    return { ticks, sizes: [...sizes.values()] };
  };

  test("three projects own 20 ticks each, coloured by their level", () => {
    const { ticks, sizes } = arcs(["down", "ok", "warn"]);
    expect(sizes).toEqual([20, 20, 20]);
    expect(ticks.slice(0, 20).every((l) => l === "down")).toBe(true);
    expect(ticks.slice(20, 40).every((l) => l === "ok")).toBe(true);
    expect(ticks.slice(40).every((l) => l === "warn")).toBe(true);
  });

  test("seven projects get arcs of 9 or 8 ticks", () => {
    const { ticks, sizes } = arcs(["ok", "warn", "down", "ok", "unknown", "ok", "down"]);
    expect(ticks).toHaveLength(60);
    expect(sizes).toEqual([9, 9, 8, 9, 8, 9, 8]);
    expect(ticks[59]).toBe("down");
  });

  test("no projects: all ticks neutral; an unknown status counts as unknown", () => {
    expect(dialTicks([]).every((t) => t === null)).toBe(true);
    expect(new Set(dialTicks(["strange"]))).toEqual(new Set(["unknown"]));
  });
});

describe("health key and facts", () => {
  test.each([
    [{ ok: 2, warn: 1, down: 1 }, ["ok 2", "warn 1", "down 1"]],
    [{ ok: 1, unknown: 3 }, ["ok 1", "warn 0", "down 0", "unknown 3"]],
    [{ unknown: 0 }, ["ok 0", "warn 0", "down 0"]],
  ])("project status %j", (projectStatus, expected) => {
    expect(healthKey({ projectStatus }).map((k) => `${k.level} ${k.count}`)).toEqual(expected);
  });

  test("facts read the kpi, missing numbers as 0, alerts in alarm above 0", () => {
    const facts = healthFacts({ servers: 3, serverStatus: { ok: 2 }, collectors: { total: 13 }, tasks24h: { success: 11, total: 14 }, openAlerts: 2 });
    expect(facts.map((f) => `${f.label}=${f.value}→${f.to}`)).toEqual([
      "正常服务器=2 / 3→/servers",
      "采集器=13→/projects",
      "24h 任务成功=11 / 14→/projects",
      "未处理告警=2→/alerts",
    ]);
    expect(facts[3].alarm).toBe(true);
    const empty = healthFacts(undefined);
    expect(empty.map((f) => f.value)).toEqual(["0 / 0", "0", "0 / 0", "0"]);
    expect(empty[3].alarm).toBe(false);
  });
});

describe("lane order", () => {
  test("异常优先 puts down before warn before unknown before ok, keeping server order within a level", () => {
    const list = [summary("a", "ok"), summary("b", "warn"), summary("c", "ok"), summary("d", "down"), summary("e", "unknown"), summary("f", "down")];
    expect(abnormalFirst(list).map((s) => s.project.id)).toEqual(["d", "f", "b", "e", "a", "c"]);
    // The input is not reordered in place.
    expect(list.map((s) => s.project.id).join("")).toBe("abcdef");
  });

  test.each([
    [4, "04"],
    [0, "00"],
    [12, "12"],
  ])("lane count %i reads %s", (n, text) => expect(laneCount(n)).toBe(text));
});

describe("side pills", () => {
  test.each([
    ["2 alerts and 1 failed task: both red pills, no level pill", { openAlerts: 2, tasks24h: { failed: 1 } }, "warn", ["2 告警", "1 任务失败"]],
    ["only alerts", { openAlerts: 1 }, "down", ["1 告警"]],
    ["only failed tasks", { tasks24h: { failed: 3, total: 9 } }, "ok", ["3 任务失败"]],
    ["neither: the level word", {}, "warn", ["注意"]],
    ["neither, no status", { openAlerts: 0 }, undefined, ["未知"]],
  ])("%s", (_name, extra, status, texts) => {
    const pills = sidePills({ project: { id: "p", name: "p" }, status, ...extra } as ProjectSummary);
    expect(pills.map((p) => p.text)).toEqual(texts);
  });
});

describe("activity and alerts", () => {
  test("the list shows at most 6 items, newest first as given", () => {
    const items = Array.from({ length: 9 }, (_, i) => ({ id: String(i), text: "t" + i }));
    expect(recentActivity(items).map((a) => a.id)).toEqual(["0", "1", "2", "3", "4", "5"]);
    expect(recentActivity(undefined)).toEqual([]);
  });

  test("project names fall back to 全局", () => {
    const projects = [summary("prj_a", "ok", {}, { name: "灵犀写作" })];
    expect(projectNameOf("prj_a", projects)).toBe("灵犀写作");
    expect(projectNameOf("prj_gone", projects)).toBe("全局");
    expect(projectNameOf("", projects)).toBe("全局");
  });

  test.each([
    ["critical", "严重"],
    ["warning", "警告"],
    ["info", "提示"],
    [undefined, "提示"],
  ])("severity %s reads %s", (s, word) => expect(severityWord(s)).toBe(word));

  test("the histogram without a chart widget counts activity into 24 bars over 24 hours", () => {
    const now = 1_700_000_000;
    const at = (secondsAgo: number) => new Date((now - secondsAgo) * 1000).toISOString();
    const bars = activityHistogram(
      [
        { id: "1", at: at(1800) }, // last bar: its centre is 30 min ago
        { id: "2", at: at(1900) },
        { id: "3", at: at(5400) }, // second to last
        { id: "4", at: at(25 * 3600) }, // outside the window
        { id: "5", at: "not a date" },
      ],
      now,
    );
    expect(bars).toHaveLength(24);
    expect(bars[23]).toEqual({ t: now - 1800, v: 2 });
    expect(bars[22].v).toBe(1);
    expect(bars.reduce((s, b) => s + b.v, 0)).toBe(3);
  });

  test("an item exactly on a bar boundary belongs to the earlier bar", () => {
    const now = 1_700_000_000;
    const boundary = now - 3600; // end of bar 22, start of bar 23
    const bars = activityHistogram([{ id: "x", at: new Date(boundary * 1000).toISOString() }], now);
    expect(bars[22].v).toBe(1);
    expect(bars[23].v).toBe(0);
  });
});

describe("projects list filter", () => {
  const list = [
    summary("prj_1", "down", {}, { name: "灵犀写作", description: "AI 写作 SaaS", tags: ["商业", "SaaS"] }),
    summary("prj_2", "ok", {}, { name: "潮汐短链", description: "短链与跳转统计服务", tags: ["工具"] }),
    summary("prj_3", "warn", {}, { name: "北斗 API 网关", description: "内部服务统一网关", tags: ["基础设施"] }),
    summary("prj_4", "warn", {}, { name: "Mira 官网", description: "", tags: ["官网"] }),
  ];
  const ids = (r: ProjectSummary[]) => r.map((s) => s.project.id);

  test.each([
    ["a lower-case search finds a capitalised tag", { search: "saas", status: "", abnormal: false }, ["prj_1"]],
    ["spaces only match all", { search: "   ", status: "", abnormal: false }, ["prj_1", "prj_2", "prj_3", "prj_4"]],
    ["search spans name and description", { search: "api 网关", status: "", abnormal: false }, ["prj_3"]],
    ["注意 together with a search narrows by both", { search: "官网", status: "warn", abnormal: false }, ["prj_4"]],
    ["status alone", { search: "", status: "warn", abnormal: false }, ["prj_3", "prj_4"]],
    ["nothing matches", { search: "不存在", status: "", abnormal: false }, []],
    ["异常优先 sorts the matches", { search: "", status: "", abnormal: true }, ["prj_1", "prj_3", "prj_4", "prj_2"]],
  ])("%s", (_name, filter, expected) => {
    expect(ids(filterProjects(list, filter))).toEqual(expected);
  });
});

describe("project lists as the side panels read them", () => {
  const list = (...rows: [string, string, string][]) => rows.map(([id, name, status]) => ({ project: { id, name }, status, pinnedData: [{ data: { at: 1 } }] }));
  const base = list(["p1", "灵犀", "ok"], ["p2", "潮汐", "warn"]);
  test.each([
    ["a refetch with new readings only", list(["p1", "灵犀", "ok"], ["p2", "潮汐", "warn"]), true, true],
    ["a renamed project", list(["p1", "灵犀写作", "ok"], ["p2", "潮汐", "warn"]), false, true],
    ["a project in another level", list(["p1", "灵犀", "down"], ["p2", "潮汐", "warn"]), true, false],
    ["another order", list(["p2", "潮汐", "warn"], ["p1", "灵犀", "ok"]), false, false],
    ["a project more", list(["p1", "灵犀", "ok"], ["p2", "潮汐", "warn"], ["p3", "三号", "ok"]), false, false],
  ])("%s", (_name, next, names, levels) => {
    expect(sameNames(base as never, next as never)).toBe(names);
    expect(sameLevels(base as never, next as never)).toBe(levels);
  });
});
