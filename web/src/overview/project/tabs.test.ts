import { describe, expect, test } from "vitest";
import { projectPath, searchWithRange, tabCounts, tabOfSegment } from "./tabs";

describe("tab addresses", () => {
  test.each([
    [undefined, "board"],
    ["board", "board"],
    ["memory", "memory"],
    ["agent", "agent"],
    ["nonsense", null],
    ["constructor", null],
  ])("segment %s selects %s", (segment, tab) => expect(tabOfSegment(segment)).toBe(tab));

  test.each([
    ["prj_a", "board", "", "/projects/prj_a"],
    ["prj_a", "memory", "?range=7d", "/projects/prj_a/memory?range=7d"],
    ["prj a/b", "collectors", "range=1h", "/projects/prj%20a%2Fb/collectors?range=1h"],
  ] as const)("%s %s %s → %s", (id, tab, search, path) => expect(projectPath(id, tab, search)).toBe(path));

  test.each([
    ["", "7d", "?range=7d"],
    ["?range=7d", "24h", ""],
    ["?x=1&range=7d", "24h", "?x=1"],
    ["?x=1", "1h", "?x=1&range=1h"],
  ])("%s with %s → %s", (search, range, next) => expect(searchWithRange(search, range)).toBe(next));

  test("counts per tab", () => {
    expect(
      tabCounts({
        board: [{ type: "stat" }, { type: "chart" }],
        collectors: [{ id: "c" }],
        summary: { project: { id: "p", name: "p" }, resources: [{ id: "r" }], tasks24h: { total: 14 }, openAlerts: 2 },
      }),
    ).toEqual({ board: 2, resources: 1, collectors: 1, tasks: 14, alerts: 2 });
  });
});
