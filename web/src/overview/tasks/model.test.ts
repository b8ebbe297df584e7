import { describe, expect, test } from "vitest";
import {
  DEFAULT_FILTERS,
  boardRows,
  clockStep,
  commandPreview,
  commandWithToken,
  displayName,
  duration,
  durationText,
  endText,
  fullTime,
  groupsOf,
  ingestOf,
  messageLine,
  progressLead,
  progressOf,
  progressText,
  showGroupSelect,
  startText,
  type Filters,
  type Task,
} from "./model";

const NOW = Date.UTC(2025, 4, 6, 8, 0, 0);
const ago = (s: number) => new Date(NOW - s * 1000).toISOString();
const task = (over: Partial<Task>): Task => ({ id: "tsk_x", status: "success", updatedAt: ago(10), ...over });

describe("derived values", () => {
  test.each([
    [{ name: "日报", externalId: "e1" }, "日报"],
    [{ name: "", externalId: "e1" }, "e1"],
    [{ name: "", externalId: "" }, "tsk_x"],
  ])("display name of %o is %s", (over, name) => expect(displayName(task(over))).toBe(name));

  test.each([
    ["running 90 s ago", { status: "running", startedAt: ago(90) }, "已运行", "01:30"],
    ["success over 3725 s", { status: "success", startedAt: ago(3800), finishedAt: ago(75) }, "耗时", "01:02:05"],
    ["success, start equals end", { status: "success", startedAt: ago(60), finishedAt: ago(60) }, "耗时未记录", undefined],
    ["running, just started", { status: "running", startedAt: ago(0) }, "已运行", "00:00"],
    ["queued with a start", { status: "queued", startedAt: ago(60) }, "等待开始", undefined],
    ["failed, end before start", { status: "failed", startedAt: ago(10), finishedAt: ago(60) }, "耗时未记录", undefined],
    ["failed, no start", { status: "failed", finishedAt: ago(60) }, "耗时未记录", undefined],
    ["cancelled, bad end", { status: "cancelled", startedAt: ago(60), finishedAt: "soon" }, "耗时未记录", undefined],
  ] as const)("%s", (_, over, lead, value) => {
    expect(progressLead(task(over), NOW)).toEqual(value === undefined ? { lead } : { lead, value });
  });

  test("a running task's duration follows the clock", () => {
    const t = task({ status: "running", startedAt: ago(90) });
    expect(durationText(duration(t, NOW))).toBe("01:30");
    expect(durationText(duration(t, NOW + 1000))).toBe("01:31");
    expect(durationText(null)).toBe("—");
  });

  test.each([
    [{ status: "success", progress: 20 }, 100, "100%"],
    [{ status: "success" }, 100, "100%"],
    [{ status: "running", progress: 140 }, 100, "100%"],
    [{ status: "running", progress: -5 }, 0, "0%"],
    [{ status: "running", progress: 37.5 }, 37.5, "37.5%"],
    [{ status: "failed", progress: 38 }, 38, "38%"],
    [{ status: "queued" }, null, "—"],
  ] as const)("progress of %o", (over, p, text) => {
    expect(progressOf(task(over))).toBe(p);
    expect(progressText(progressOf(task(over)))).toBe(text);
  });

  test.each([
    ["trimmed message", { status: "failed", message: "  上游 429 " }, "上游 429"],
    ["start line", { status: "success", message: " ", startedAt: ago(90), finishedAt: ago(30) }, "开始于 " + fullTime(ago(90))],
    ["success without times", { status: "success", startedAt: ago(60), finishedAt: ago(60) }, "任务已完成"],
    ["running without start", { status: "running" }, "任务执行中"],
    ["queued ignores start", { status: "queued", startedAt: ago(60) }, "等待执行"],
    ["failed ignores start", { status: "failed", startedAt: ago(60), finishedAt: ago(1) }, "未上报错误信息"],
    ["cancelled", { status: "cancelled" }, "任务已取消"],
    ["unknown status", { status: "paused" }, "未上报任务信息"],
  ] as const)("message line: %s", (_, over, line) => expect(messageLine(task(over))).toBe(line));

  test("full time has four-digit year and two-digit parts, dash when invalid", () => {
    expect(fullTime("2025-03-05T09:04:07")).toBe("2025/03/05 09:04:07");
    expect(fullTime("2025-03-05T00:00:00")).toBe("2025/03/05 00:00:00");
    expect(fullTime("")).toBe("—");
    expect(fullTime("bogus")).toBe("—");
  });

  test.each([
    ["running", { status: "running", startedAt: ago(9), finishedAt: null }, true, false],
    ["queued", { status: "queued", startedAt: ago(9) }, false, false],
    ["success with equal times", { status: "success", startedAt: ago(9), finishedAt: ago(9) }, false, true],
    ["failed", { status: "failed", startedAt: ago(9), finishedAt: ago(2) }, true, true],
  ] as const)("detail times: %s", (_, over, hasStart, hasEnd) => {
    const t = task(over);
    expect(startText(t) !== "—").toBe(hasStart);
    expect(endText(t) !== "—").toBe(hasEnd);
  });

  test("clock ticks every second only while a task runs", () => {
    expect(clockStep([task({ status: "running" }), task({})])).toBe(1000);
    expect(clockStep([task({ status: "queued" })])).toBe(30_000);
    expect(clockStep([])).toBe(30_000);
  });
});

describe("filters and ordering", () => {
  const list: Task[] = [
    task({ id: "a", name: "周报", status: "success", group: "skill", updatedAt: ago(100), startedAt: ago(400), finishedAt: ago(100) }),
    task({ id: "b", name: "画像", status: "failed", group: "skill", message: "429 限流", updatedAt: ago(50) }),
    task({ id: "c", name: "同步", status: "running", group: "sync", updatedAt: ago(3 * 86400), startedAt: ago(3 * 86400 + 30) }),
    task({ id: "d", name: "导出", status: "queued", group: "", updatedAt: ago(200) }),
    task({ id: "e", name: "摘要", status: "success", group: "skill", updatedAt: ago(10), startedAt: ago(1000), finishedAt: ago(10) }),
  ];
  const f = (over: Partial<Filters>): Filters => ({ ...DEFAULT_FILTERS, ...over });
  const ids = (over: Partial<Filters>) => boardRows(list, f(over), NOW).rows.map((t) => t.id);

  test.each([
    ["active first", {}, ["c", "d", "e", "b", "a"]],
    ["newest update first", { ordering: "updated" }, ["e", "b", "a", "d", "c"]],
    ["longest first, none last", { ordering: "duration" }, ["c", "e", "a", "b", "d"]],
    ["within 24 hours", { days: 1 }, ["d", "e", "b", "a"]],
    ["group", { group: "skill" }, ["e", "b", "a"]],
    ["search in message", { search: " 限流 " }, ["b"]],
    ["search is case-blind, covers id", { search: "C" }, ["c"]],
    ["status last", { status: "success" }, ["e", "a"]],
  ] as const)("%s", (_, over, expected) => expect(ids(over as Partial<Filters>)).toEqual(expected));

  test("the summary counts before the status filter", () => {
    const { rows, counts } = boardRows(list, f({ status: "failed", search: "周报" }), NOW);
    expect(rows).toEqual([]);
    expect(counts).toEqual({ all: 1, running: 0, queued: 0, success: 1, failed: 0, cancelled: 0 });
  });

  test("groups in order of first appearance; the selector needs two groups or a choice", () => {
    expect(groupsOf(list)).toEqual(["skill", "sync"]);
    expect(showGroupSelect(["skill"], "")).toBe(false);
    expect(showGroupSelect(["skill"], "skill")).toBe(true);
    expect(showGroupSelect(["skill", "sync"], "")).toBe(true);
  });
});

describe("report command", () => {
  const url = "https://panel.example.com/api/ingest/prj_a";

  test("the preview carries the placeholder, one option per line", () => {
    const text = commandPreview(url);
    expect(text.split(" \\\n")).toHaveLength(4);
    expect(text).toContain("'https://panel.example.com/api/ingest/prj_a/tasks'");
    expect(text).toContain('"Authorization: Bearer $CORVANE_INGEST_TOKEN"');
    expect(text).toContain(`'{"externalId":"run-001","name":"日报生成","group":"skill","status":"running","progress":40,"message":"正在整理数据"}'`);
  });

  test("the copied command is one line with the real token, quoted for the shell", () => {
    const text = commandWithToken(url + "/", "tok'en");
    expect(text).not.toContain("\n");
    expect(text).not.toContain("CORVANE_INGEST_TOKEN");
    expect(text).toContain(`-H 'Authorization: Bearer tok'\\''en'`);
    expect(text.startsWith("curl -X POST 'https://panel.example.com/api/ingest/prj_a/tasks' -H")).toBe(true);
  });

  test.each([
    [{ ingestUrl: "https://a/api/ingest/p", summary: { project: { ingestToken: "t1" } } }, "", { url: "https://a/api/ingest/p", token: "t1" }],
    [{ summary: { project: {} } }, "https://panel:8443/", { url: "https://panel:8443/api/ingest/p", token: "" }],
    [undefined, "", { url: "/api/ingest/p", token: "" }],
  ])("ingest address of %o", (detail, server, expected) => expect(ingestOf(detail, "p", server)).toEqual(expected));
});
