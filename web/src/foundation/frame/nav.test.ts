import { describe, expect, test } from "vitest";
import {
  NAV_ENTRIES,
  agentButtonLabel,
  alertBadgeCount,
  isActive,
  projectIdOf,
  rangeOf,
  routeSkeleton,
  showAgentButton,
} from "./nav";

test("entries in order, 设置 last", () => {
  expect(NAV_ENTRIES.map((e) => e.label)).toEqual(["总控台", "项目", "服务器", "看板", "告警", "Agent", "外置 Agent", "设置"]);
});

test.each([
  ["/", "/", true],
  ["/", "/projects", false],
  ["/projects", "/projects", true],
  ["/projects", "/projects/prj_1/tasks", true],
  ["/projects", "/projects-archive", false],
  ["/agent", "/external-agent", false],
  ["/external-agent", "/external-agent", true],
  ["/servers", "/servers/srv_1", true],
])("entry %s active on %s: %s", (entry, path, active) => {
  expect(isActive(entry, path)).toBe(active);
});

test.each([
  ["/projects/prj_1", "prj_1"],
  ["/projects/prj_1/", "prj_1"],
  ["/projects/prj_1/agent", "prj_1"],
  ["/projects/a%20b", "a b"],
  ["/projects/%E0%A4", "%E0%A4"],
  ["/projects", null],
  ["/projects/", null],
  ["/servers/srv_1", null],
])("project id of %s is %s", (path, id) => {
  expect(projectIdOf(path)).toBe(id);
});

test.each([
  ["?range=7d", "7d"],
  ["?range=2h", "24h"],
  ["", "24h"],
  ["?x=1&range=1h", "1h"],
])("range of %s is %s", (search, range) => {
  expect(rangeOf(search)).toBe(range);
});

describe("alert badge", () => {
  const overview = { kpi: { openAlerts: 4 } };
  test.each([
    ["project route uses the firing count", { onProjectRoute: true, firingCount: 2, overview }, 2],
    ["project route without a count is 0, not the overview's", { onProjectRoute: true, overview }, 0],
    ["elsewhere the overview's open alerts", { onProjectRoute: false, firingCount: 9, overview }, 4],
    ["elsewhere without an overview is 0", { onProjectRoute: false, firingCount: 9 }, 0],
    ["a kpi that is not a number is 0", { onProjectRoute: false, overview: { kpi: { openAlerts: "3" } } }, 0],
    ["a null kpi is 0", { onProjectRoute: false, overview: { kpi: null } }, 0],
  ])("%s", (_name, input, count) => {
    expect(alertBadgeCount(input)).toBe(count);
  });
});

test.each([
  [true, true, "快速提问"],
  [true, false, "Agent"],
  [false, true, "Agent"],
])("agent button on project route %s, loaded %s: %s", (onProject, loaded, label) => {
  expect(agentButtonLabel(onProject, loaded)).toBe(label);
});

test.each([
  ["/agent", false],
  ["/projects/prj_1/agent", false],
  ["/projects/prj_1/agent/", false],
  ["/external-agent", true],
  ["/", true],
])("agent button shown on %s: %s", (path, shown) => {
  expect(showAgentButton(path)).toBe(shown);
});

test.each([
  ["/", "overview"],
  ["/projects", "projects"],
  ["/projects/prj_1/tasks", "project"],
  ["/servers", "servers"],
  ["/servers/srv_1", "server"],
  ["/agent", "chat"],
  ["/boards", "settings"],
  ["/external-agent", "settings"],
  ["/settings", "settings"],
])("while %s loads: the %s skeleton", (path, kind) => {
  expect(routeSkeleton(path)).toBe(kind);
});
