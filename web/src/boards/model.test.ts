import { describe, expect, test } from "vitest";
import {
  bindProject,
  boardErrors,
  boardForSave,
  boardList,
  confirmText,
  countLine,
  embedCode,
  emptyBoard,
  newTile,
  pickableWidgets,
  publicAddress,
  setTaskColumns,
  tileKey,
  tileOf,
  toggleAll,
  type SharedBoard,
} from "./model";

const board = (over: Partial<SharedBoard> = {}): SharedBoard => ({ ...emptyBoard(), id: "shb_1", title: "对外状态", ...over });
const PAGE = "http://127.0.0.1:5173";
const server = { kind: "server", url: "https://panel.example.com/" };

describe("the board list", () => {
  test("count line", () => {
    const b = board({
      collectorIds: ["a", "b", "c"],
      serverIds: ["s"],
      widgetIds: ["w1", "w2"],
      tiles: [{ title: "t", metric: "m", unit: "", type: "stat" }],
    });
    expect(countLine(b)).toBe("3 项服务　1 台服务器　3 个组件 ");
    expect(countLine({ ...b, tasks: true })).toBe("3 项服务　1 台服务器　3 个组件 　含业务日志");
  });

  test.each([
    ["the page itself in demo mode", board({ origin: "https://status.example.com" }), { kind: "demo", url: "demo://" }, PAGE],
    ["the board's own address", board({ origin: "https://status.example.com/" }), server, "https://status.example.com"],
    ["the connection's address", board(), server, "https://panel.example.com"],
    ["the page without a connection", board(), null, PAGE],
    ["never a script address", board({ origin: "javascript:alert(1)//" }), server, "https://panel.example.com"],
  ])("the public address uses %s", (_name, b, conn, base) => {
    expect(publicAddress({ ...b, path: "/status#sb_x" }, conn, PAGE)).toBe(base + "/status#sb_x");
  });

  test("embed code writes double quotes as %22", () => {
    const code = embedCode('https://a.example.com/status#x"onload="y');
    expect(code).toContain('src="https://a.example.com/status#x%22onload=%22y"');
    expect(code).toMatch(/^<iframe [^>]*title="项目监控"[^>]*width="100%"[^>]*height="960"[^>]*border:0[^>]*referrerpolicy="no-referrer"/);
  });

  test("a malformed answer yields complete boards", () => {
    expect(boardList([{ id: "shb_2", tiles: [null, { metric: "m", type: "chart" }], widgetIds: ["w", 3] }, "x"])).toEqual([
      { ...emptyBoard(), id: "shb_2", tiles: [{ title: "", metric: "m", unit: "", type: "chart" }], widgetIds: ["w"] },
    ]);
    expect(boardList({ error: "x" })).toEqual([]);
  });

  test.each([
    ["delete", "删除看板「对外状态」？原链接将失效。"],
    ["disable", "停止分享「对外状态」？原链接将失效。"],
    ["rotate", "更换链接「对外状态」？原链接将失效。"],
  ] as const)("%s asks first", (op, text) => {
    expect(confirmText(op, "对外状态")).toBe(text);
  });
});

describe("the editor", () => {
  test("saving drops the card styles of removed widgets and tiles", () => {
    const b = board({
      projectId: "prj_a",
      widgetIds: ["w1"],
      tiles: [
        { title: "延迟", metric: "api.latency_ms", unit: "ms", type: "stat" },
        { projectId: "prj_b", title: "QPS", metric: "gw.qps", unit: "", type: "chart" },
      ],
      design: { width: 1400, cards: { w1: { span: 2 }, w2: { span: 3 }, "tile:api.latency_ms": { color: "#112233" }, "tile:prj_b:gw.qps": {}, "tile:gone": {} } },
    });
    expect(boardForSave(b).design).toEqual({ width: 1400, cards: { w1: { span: 2 }, "tile:api.latency_ms": { color: "#112233" }, "tile:prj_b:gw.qps": {} } });
    expect(b.design!.cards).toHaveProperty("w2");
  });

  test("tile keys and which tiles belong to the shown project", () => {
    const own = newTile("prj_a", "prj_a");
    const other = newTile("prj_b", "prj_a");
    expect(own).not.toHaveProperty("projectId");
    expect(tileKey({ ...own, metric: "m" })).toBe("tile:m");
    expect(tileKey({ ...other, metric: "m" })).toBe("tile:prj_b:m");
    expect([tileOf(own, "prj_a", "prj_a"), tileOf(other, "prj_a", "prj_a"), tileOf(other, "prj_b", "prj_a")]).toEqual([true, false, true]);
  });

  test("binding a project fills an empty title, follows the architecture, resets the task log and keeps tile sources", () => {
    const b = board({ title: "", projectId: "prj_a", tasks: true, tiles: [{ title: "t", metric: "m", unit: "", type: "stat" }] });
    const bound = bindProject(b, "prj_b", "北斗 API 网关");
    expect(bound).toMatchObject({ projectId: "prj_b", title: "北斗 API 网关 · 运行状态", architecture: true, tasks: false });
    expect(bound.tiles[0].projectId).toBe("prj_a");
    expect(bindProject({ ...bound, title: "已有" }, "", "").title).toBe("已有");
    expect(bindProject(bound, "", "").architecture).toBe(false);
  });

  test("a tile that takes the previous board project keeps its card style under the new key", () => {
    const b = board({
      projectId: "prj_a",
      tiles: [
        { title: "QPS", metric: "qps", unit: "", type: "chart" },
        { projectId: "prj_c", title: "延迟", metric: "p99", unit: "ms", type: "stat" },
      ],
      design: { width: 1440, cards: { "tile:qps": { span: 2, kind: "bar" }, "tile:prj_c:p99": { span: 3 }, gone: { span: 4 } } },
    });
    const bound = bindProject(b, "prj_b", "北斗 API 网关");
    expect(bound.design).toEqual({
      width: 1440,
      cards: { "tile:prj_a:qps": { span: 2, kind: "bar" }, "tile:prj_c:p99": { span: 3 }, gone: { span: 4 } },
    });
    expect(boardForSave(bound).design?.cards).toEqual({ "tile:prj_a:qps": { span: 2, kind: "bar" }, "tile:prj_c:p99": { span: 3 } });
    // The board it came from is left as it was.
    expect(b.design?.cards).toHaveProperty("tile:qps");
  });

  test("select all, then clear", () => {
    expect(toggleAll(["x", "a"], ["a", "b"])).toEqual(["x", "a", "b"]);
    expect(toggleAll(["x", "a", "b"], ["a", "b"])).toEqual(["x"]);
  });

  test("only charts, stats and gauges without sources can be chosen", () => {
    const widgets = [
      { id: "w1", type: "chart", title: "趋势" },
      { id: "w2", type: "stat", title: "汇总", config: { sources: [] } },
      { id: "w3", type: "gauge", title: "" },
      { id: "w4", type: "ranking", title: "排行" },
    ];
    expect(pickableWidgets(widgets)).toEqual([
      { id: "w1", label: "趋势" },
      { id: "w3", label: "w3" },
    ]);
  });

  test("required fields", () => {
    expect(boardErrors(board())).toBeNull();
    const errors = boardErrors(board({ title: " ", tiles: [{ title: "", metric: "m", unit: "", type: "stat" }] }));
    expect(errors?.title).toBeTruthy();
    expect(errors?.tiles[0]).toEqual({ title: expect.any(String) });
  });

  test("task columns: 0 leaves the choice to the page", () => {
    const d = setTaskColumns({ sections: { tasks: { title: "任务" } } }, 3);
    expect(d.sections).toEqual({ tasks: { title: "任务", columns: 3 } });
    expect(setTaskColumns(d, 0).sections).toEqual({ tasks: { title: "任务" } });
  });
});
