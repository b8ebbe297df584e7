import { describe, expect, test } from "vitest";
import {
  agentDraft,
  alertButtons,
  bulkSummary,
  bulkTargets,
  filterAlerts,
  projectChoices,
  countLabel,
  deliveryLine,
  detailsSummary,
  emptyTitle,
  filterOfTab,
  guardNotice,
  guardPill,
  hasMessageIds,
  lampLevel,
  pillLevel,
  probeLine,
  projectNames,
  ruleLine,
  shownOutput,
  unfinishedTasks,
  type Alert,
} from "./model";

// Local times, so the clock texts do not depend on the zone the tests run in.
const at = (h: number, m: number, s: number) => new Date(2025, 0, 2, h, m, s).toISOString();

describe("alert filters", () => {
  test.each([
    ["open", "open", "没有未处理的告警"],
    ["resolved", "resolved", "暂无记录"],
    ["all", "", "暂无记录"],
    ["nonsense", "open", "没有未处理的告警"],
  ])("tab %s asks for %j and is empty as %s", (tab, filter, title) => {
    expect(filterOfTab(tab)).toBe(filter);
    expect(emptyTitle(filterOfTab(tab))).toBe(title);
  });
});

describe("alert marks", () => {
  test.each([
    ["firing", "critical", "down", "down"],
    ["firing", "warning", "warn", "down"],
    ["acked", "critical", "down", "warn"],
    ["acked", "info", "warn", "warn"],
    ["resolved", "critical", "ok", "ok"],
    [undefined, undefined, "warn", "down"],
  ])("status %s, severity %s: lamp %s, pill %s", (status, severity, lamp, pill) => {
    expect(lampLevel({ status, severity })).toBe(lamp);
    expect(pillLevel(status)).toBe(pill);
  });

  test.each([
    ["firing", true, true],
    ["acked", false, true],
    ["resolved", false, false],
  ])("%s offers 确认 %s and 关闭 %s", (status, ack, resolve) => {
    expect(alertButtons(status)).toEqual({ ack, resolve });
  });

  const probed: Alert = { id: "alt_9", title: "API 探测失败", count: 3, failedProbes: [at(10, 0, 5), at(10, 1, 5)] };
  test.each([
    [probed, "center", "连续 3 轮"],
    [probed, "project", "×3"],
    [{ id: "a", count: 14 }, "center", "×14"],
    [{ id: "a", count: 1, failedProbes: [at(1, 0, 0)] }, "center", null],
    [{ id: "a" }, "center", null],
  ] as const)("count mark of %j in %s is %j", (alert, place, mark) => {
    expect(countLabel(alert as Alert, place)).toBe(mark);
  });
});

describe("detection and delivery details", () => {
  test.each([
    [{ id: "a" }, null],
    [{ id: "a", failedProbes: [], deliveries: [] }, null],
    [{ id: "a", failedProbes: [at(1, 0, 0), at(1, 1, 0)] }, "首次检测和 1 次重试均失败 · 检测记录"],
    [{ id: "a", failedProbes: [at(1, 0, 0), at(1, 1, 0), at(1, 2, 0)], deliveries: [{ status: "accepted" }] }, "首次检测和 2 次重试均失败 · 通知记录"],
    [{ id: "a", deliveries: [{ status: "accepted" }] }, "通知记录"],
  ])("summary of %j", (alert, summary) => {
    expect(detailsSummary(alert as Alert)).toBe(summary);
  });

  test("probe times join on the 24-hour clock with seconds", () => {
    expect(probeLine({ id: "a", failedProbes: [at(9, 5, 7), at(21, 6, 8)] })).toBe("触发轮次\u300009:05:07 → 21:06:08");
  });

  test.each([
    [{ at: at(10, 2, 3), phase: "firing", channel: "运维飞书群", status: "accepted" }, "10:02:03\u3000告警通知 · 运维飞书群 · ", "已受理", false, null],
    [{ at: at(11, 0, 0), phase: "resolved", status: "skipped" }, "11:00:00\u3000恢复通知 · ", "脚本跳过", false, null],
    [{ at: at(11, 0, 0), status: "filtered" }, "11:00:00\u3000告警通知 · ", "无匹配渠道", false, null],
    [{ at: at(12, 0, 0), channel: "短信", status: "unconfirmed", messageId: "m-77" }, "12:00:00\u3000告警通知 · 短信 · ", "未确认受理", true, "m-77"],
    [{ at: at(12, 0, 0), status: "queued_later" }, "12:00:00\u3000告警通知 · ", "queued_later", false, null],
  ])("delivery %j", (d, text, status, warn, messageId) => {
    expect(deliveryLine(d)).toEqual({ text, status, warn, messageId });
  });

  test("the message id note shows only when a delivery carries one", () => {
    expect(hasMessageIds({ id: "a", deliveries: [{ status: "accepted" }] })).toBe(false);
    expect(hasMessageIds({ id: "a", deliveries: [{ status: "accepted" }, { messageId: "x" }] })).toBe(true);
  });
});

describe("hand-over and names", () => {
  test("the draft names the alert and forbids changes", () => {
    expect(agentDraft({ id: "alt_1", title: "任务失败：用户画像刷新" })).toBe(
      "请只读排查告警 alt_1（任务失败：用户画像刷新），核实关联仓库和故障时的版本，生成一份可交给 Codex 的工单。不要修改或重启生产服务。",
    );
  });

  test("project names come from the overview's summaries; junk is skipped", () => {
    const names = projectNames({ projects: [{ project: { id: "prj_a", name: "甲" } }, null, { project: { id: 3 } }] });
    expect([...names]).toEqual([["prj_a", "甲"]]);
    expect(projectNames(undefined).size).toBe(0);
  });
});

describe("rules", () => {
  test.each([
    [{ id: "r", metric: "srv.sh2.disk_pct", op: ">", threshold: 85, for: 1 }, "srv.sh2.disk_pct > 85"],
    [{ id: "r", metric: "srv.sh2.disk_pct", op: ">", threshold: 85, for: 3 }, "srv.sh2.disk_pct > 85 · 连续 3 次"],
    [{ id: "r", metric: "x.err_rate", op: "<=", threshold: 0 }, "x.err_rate <= 0"],
  ])("rule %j reads %s", (rule, line) => {
    expect(ruleLine(rule)).toBe(line);
  });
});

describe("actions", () => {
  const guarded = { id: "act_1", name: "重启 worker", guard: "no_running_tasks", guardGroup: "skill" };
  const plain = { id: "act_2", name: "查看日志", guard: "none" };

  test.each([
    [guarded, "仅在无运行中任务时执行 (skill)"],
    [{ ...guarded, guardGroup: "" }, "仅在无运行中任务时执行"],
    [plain, null],
  ])("guard pill of %j", (a, pill) => {
    expect(guardPill(a)).toBe(pill);
  });

  test.each([
    [guarded, { running: 2, queued: 1 }, { text: "当前有 3 个任务未结束，服务端会拒绝执行。", warn: true }],
    [guarded, {}, { text: "当前没有运行中的任务，可以执行。", warn: false }],
    [guarded, undefined, { text: "当前没有运行中的任务，可以执行。", warn: false }],
    [plain, { running: 5 }, null],
  ])("confirmation notice for %j with tasks %j", (a, tasks, notice) => {
    expect(guardNotice(a, unfinishedTasks(tasks))).toEqual(notice);
  });

  test.each([
    ["exit 0\nok", "", "exit 0\nok"],
    ["exit 0\nok", "older", "exit 0\nok"],
    [undefined, "older", "older"],
    ["", "older", "older"],
    [undefined, "", null],
  ])("run output %j over last result %j shows %j", (run, last, shown) => {
    expect(shownOutput(run, last)).toBe(shown);
  });
});

describe("filters and bulk changes", () => {
  const list: Alert[] = [
    { id: "a1", projectId: "prj_a", severity: "critical", title: "CPU 过高", message: "srv.hk1.cpu_pct = 97", status: "firing" },
    { id: "a2", projectId: "prj_b", severity: "warning", title: "磁盘将满", message: "剩余 3%", status: "acked" },
    { id: "a3", severity: "notice", title: "证书将过期", message: "api.example.com", status: "resolved" },
  ];
  const none = { project: "", severity: "", q: "" };
  test.each([
    ["nothing", none, ["a1", "a2", "a3"]],
    ["a project", { ...none, project: "prj_b" }, ["a2"]],
    ["严重", { ...none, severity: "critical" }, ["a1"]],
    ["提示 takes any other level", { ...none, severity: "info" }, ["a3"]],
    ["search over the title", { ...none, q: "磁盘" }, ["a2"]],
    ["search over the message, any case", { ...none, q: "API.EXAMPLE" }, ["a3"]],
    ["search and project together", { ...none, q: "cpu", project: "prj_b" }, []],
  ])("filtering by %s", (_n, f, ids) => {
    expect(filterAlerts(list, f).map((a) => a.id)).toEqual(ids);
  });

  test("project choices: known names first, then ids the alerts or the address name", () => {
    const names = new Map([["prj_a", "灵犀写作"]]);
    expect(projectChoices(names, list, "prj_gone")).toEqual([
      { value: "", label: "全部项目" },
      { value: "prj_a", label: "灵犀写作" },
      { value: "prj_b", label: "prj_b" },
      { value: "prj_gone", label: "prj_gone" },
    ]);
  });

  test("确认 goes to firing alerts only, 关闭 to every unresolved one", () => {
    expect(bulkTargets(list, "ack").map((a) => a.id)).toEqual(["a1"]);
    expect(bulkTargets(list, "resolve").map((a) => a.id)).toEqual(["a1", "a2"]);
  });

  test.each([
    ["ack", 3, [], "已确认 3 条"],
    ["resolve", 1, [{ alert: list[1], message: "告警不存在" }], "已关闭 1 条，1 条失败：「磁盘将满」：告警不存在"],
  ] as const)("summary of %s", (change, done, failures, text) => {
    expect(bulkSummary(change, done, failures)).toBe(text);
  });
});
