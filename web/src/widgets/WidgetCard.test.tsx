import type { ReactNode } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { queryClient } from "../foundation/api/request";
import { clearNotices, currentNotices } from "../foundation/display/notices";
import { WidgetCard, type WidgetRecord } from "./WidgetCard";
import { ProjectBoard } from "./ProjectBoard";

const server = vi.hoisted(() => ({ calls: [] as { method: string; path: string; body: unknown }[], fail: null as string | null }));
vi.mock("../foundation/api/request", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../foundation/api/request")>();
  const call = async (method: string, path: string, body?: unknown) => {
    server.calls.push({ method, path, body });
    if (server.fail) throw new actual.RequestError(server.fail, 409);
    return { ok: true };
  };
  return {
    ...actual,
    request: call,
    api: {
      get: (p: string) => call("GET", p),
      post: (p: string, b?: unknown) => call("POST", p, b ?? {}),
      patch: (p: string, b?: unknown) => call("PATCH", p, b ?? {}),
      delete: (p: string) => call("DELETE", p),
    },
  };
});
vi.mock("./runtime/loader", () => import("./runtime/loaderStandIn"));
// The architecture map has its own tests; a marker is enough here.
vi.mock("../infrastructure/map", () => ({
  ArchitectureMap: (p: { resources?: unknown[] }) => <div data-testid="map">{(p.resources ?? []).length} 个资源</div>,
  ArchitectureTrafficChart: () => <div data-testid="traffic">默认流量图</div>,
}));
vi.mock("../infrastructure/map/ArchitectureMap", () => ({
  ArchitectureMap: (p: { resources?: unknown[] }) => <div data-testid="map">{(p.resources ?? []).length} 个资源</div>,
}));

const wrap = (node: ReactNode) =>
  render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>{node}</MemoryRouter>
    </QueryClientProvider>,
  );
const body = (c: HTMLElement) => c.querySelector(".cv-widget-body")!.textContent;

beforeEach(() => {
  server.calls.length = 0;
  server.fail = null;
});
afterEach(() => {
  cleanup();
  queryClient.clear();
  clearNotices();
});

describe("widget bodies", () => {
  test.each<[string, WidgetRecord, string]>([
    ["a stat with decimals, unit and the change", { type: "stat", config: { unit: "ms", decimals: 1 }, data: { value: 105, previous: 100 } }, "105.0ms▲ 5.0%"],
    ["a stat with previous 0 shows no change", { type: "stat", data: { value: 5, previous: 0 } }, "5"],
    ["a flat change", { type: "stat", data: { value: 100.4, previous: 100 } }, "100■ 0.4%"],
    [
      "a progress against the expected count",
      { type: "progress", data: { counts: { success: 3, failed: 1, running: 2, total: 6 }, expected: 16 } },
      "3/ 16 成功1 失败完成率 19%2 运行中",
    ],
    ["an empty status list", { type: "status", data: { items: [] } }, "还没有采集器"],
    ["a collector never run", { type: "status", data: { items: [{ id: "c", label: "前端在线", status: "ok" }] } }, "前端在线等待首次采集从未"],
    ["no tasks", { type: "tasks", data: {} }, "还没有任务上报"],
    ["a running task tells its progress", { type: "tasks", data: { tasks: [{ name: "周报", status: "running", progress: 64.4, message: "第 7/11 段" }] } }, "周报64% · 第 7/11 段运行中从未"],
    ["no alerts", { type: "alerts", data: { alerts: [] } }, "没有告警"],
    ["an empty table", { type: "table", data: { rows: [] } }, "暂无数据"],
    ["markdown", { type: "markdown", config: { text: "**粗体** 与 `代码`" } }, "粗体 与 代码"],
    ["an unknown kind names itself", { type: "sankey" }, "未知组件类型 sankey"],
  ])("%s", async (_name, widget, text) => {
    const { container } = wrap(<WidgetCard widget={widget} />);
    // Markdown loads on first use.
    await waitFor(() => expect(body(container)).toBe(text));
  });

  test("a ranking shows its limit and the toggle for all rows", async () => {
    const rows = Array.from({ length: 10 }, (_, i) => ({ label: "第" + i, value: 10 - i, share: 10 }));
    const { container } = wrap(<WidgetCard widget={{ type: "ranking", config: { unit: "次" }, data: { rows, total: 55, count: 10 } }} />);
    expect(container.querySelectorAll("tbody tr").length).toBe(8);
    await userEvent.click(screen.getByRole("button", { name: "查看全部 10 项" }));
    expect(container.querySelectorAll("tbody tr").length).toBe(10);
    await userEvent.click(screen.getByRole("button", { name: "收起" }));
    expect(container.querySelectorAll("tbody tr").length).toBe(8);
  });

  test("a table shows 50 of 80 rows, numbers right-aligned", () => {
    const rows = Array.from({ length: 80 }, (_, i) => ({ name: "n" + i, hits: i }));
    const { container } = wrap(<WidgetCard widget={{ type: "table", data: { rows } }} />);
    expect(container.querySelectorAll("tbody tr").length).toBe(50);
    expect(container.querySelector("tbody td.cv-num-cell")).not.toBeNull();
  });

  test("view code replaces the built-in rendering in a sandboxed frame", () => {
    const { container } = wrap(
      <WidgetCard widget={{ type: "stat", title: "访问", config: { unit: "次", view: { code: "function Widget() { return 1 }", height: 140 } }, data: { value: 3 } }} />,
    );
    const frame = container.querySelector("iframe")!;
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts");
    expect(frame.getAttribute("referrerpolicy")).toBe("no-referrer");
    expect(frame.title).toBe("自定义组件");
    expect(frame.style.height).toBe("140px");
    expect(container.querySelector(".cv-widget-body")!.getAttribute("style")).toContain("height: 140px");
    expect(container.querySelector(".cv-widget-value")).toBeNull();
  });
});

describe("frame messages on the page", () => {
  test("only this frame's window with origin null moves the height", async () => {
    const { container } = wrap(<WidgetCard widget={{ type: "custom", config: { code: "function Widget() {}" }, data: {} }} />);
    const frame = container.querySelector("iframe")!;
    expect(frame.style.height).toBe("120px");
    const post = (source: unknown, origin: string, height: number) =>
      act(() => {
        window.dispatchEvent(new MessageEvent("message", { data: { type: "widget-height", height }, origin, source: source as Window }));
      });
    await post(window, "null", 700);
    await post(frame.contentWindow, "http://127.0.0.1", 700);
    expect(frame.style.height).toBe("120px");
    await post(frame.contentWindow, "null", 5000);
    expect(frame.style.height).toBe("1200px");
    await post(frame.contentWindow, "null", 10);
    expect(frame.style.height).toBe("36px");
  });
});

describe("card menu", () => {
  const w: WidgetRecord = { id: "w7", projectId: "prj_a", type: "chart", title: "前后端延迟", size: "lg", pinned: false, data: {} };

  test("pin and width change the widget on the server and refetch the boards", async () => {
    const spy = vi.spyOn(queryClient, "invalidateQueries");
    wrap(<WidgetCard widget={w} />);
    const open = () => userEvent.click(screen.getByRole("button", { name: "组件菜单" }));
    await open();
    expect(screen.getAllByRole("menuitem").map((m) => m.textContent?.trim())).toEqual(["自定义组件", "置顶到首页", "切换宽度", "删除组件"]);
    await userEvent.click(screen.getByRole("menuitem", { name: "置顶到首页" }));
    await open();
    await userEvent.click(screen.getByRole("menuitem", { name: "切换宽度" }));
    await waitFor(() => expect(server.calls.length).toBe(2));
    expect(server.calls).toEqual([
      { method: "PATCH", path: "/api/widgets/w7", body: { pinned: true } },
      { method: "PATCH", path: "/api/widgets/w7", body: { size: "xl" } },
    ]);
    await waitFor(() => expect(spy).toHaveBeenCalled());
    spy.mockRestore();
  });

  test("delete asks first, naming the widget; a refusal shows the server's message", async () => {
    server.fail = "组件已被修改";
    wrap(<WidgetCard widget={w} />);
    await userEvent.click(screen.getByRole("button", { name: "组件菜单" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "删除组件" }));
    expect(screen.getByRole("dialog")).toHaveTextContent("删除组件「前后端延迟」？");
    expect(server.calls).toEqual([]);
    await userEvent.click(screen.getByRole("button", { name: "删除" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(server.calls).toEqual([{ method: "DELETE", path: "/api/widgets/w7", body: undefined }]);
    expect(currentNotices().map((n) => [n.text, n.kind])).toEqual([["组件已被修改", "error"]]);
  });
});

describe("project board", () => {
  const topology = { groups: [{ name: "网站", resource_ids: ["r1"], requests_metric: "cdn.visits" }], links: [] };
  const detail = (board: WidgetRecord[]) => ({ summary: { project: { id: "prj_a", name: "灵犀" }, resources: [{ id: "r1" }] }, board });

  test("the traffic widget replaces the default traffic chart and deletes with its own question", async () => {
    const board: WidgetRecord[] = [
      { id: "arch", projectId: "prj_a", type: "resources", config: { topology } },
      { id: "f", projectId: "prj_a", type: "chart", title: "访问", config: { featured: true }, data: {} },
      { id: "t", projectId: "prj_a", type: "chart", title: "流量", config: { placement: "traffic" }, data: {} },
      { id: "s", projectId: "prj_a", type: "stat", title: "延迟", data: { value: 1 } },
    ];
    const { container } = wrap(<ProjectBoard detail={detail(board)} range="24h" onAgent={() => {}} />);
    const row = container.querySelector(".cv-trend-row")!;
    expect([...row.querySelectorAll(".cv-widget-title")].map((h) => h.textContent)).toEqual(["访问", "流量"]);
    expect(screen.queryByTestId("traffic")).toBeNull();
    expect([...container.querySelectorAll(".cv-widget-grid .cv-widget-title")].map((h) => h.textContent)).toEqual(["延迟"]);

    const menus = row.querySelectorAll<HTMLButtonElement>('button[aria-label="组件菜单"]');
    await userEvent.click(menus[0]);
    expect(screen.getAllByRole("menuitem").map((m) => m.textContent?.trim())).toEqual(["置顶到首页"]);
    await userEvent.click(menus[1]);
    expect(screen.getAllByRole("menuitem").map((m) => m.textContent?.trim())).toEqual(["删除组件"]);
    await userEvent.click(screen.getByRole("menuitem", { name: "删除组件" }));
    expect(screen.getByRole("dialog")).toHaveTextContent("删除此图并恢复架构的默认流量图？");
  });

  test("without a traffic widget the architecture's default chart stands in the row", () => {
    wrap(<ProjectBoard detail={detail([{ id: "arch", type: "resources", config: { topology } }])} range="24h" onAgent={() => {}} />);
    expect(screen.getByTestId("traffic")).toBeInTheDocument();
    expect(screen.getByText("面板还是空的")).toBeInTheDocument();
  });

  test("an empty board offers the agent", async () => {
    const onAgent = vi.fn();
    const { container } = wrap(<ProjectBoard detail={detail([])} range="24h" onAgent={onAgent} />);
    expect(container.querySelector(".cv-trend-row")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "让 Agent 搭面板" }));
    expect(onAgent).toHaveBeenCalled();
  });

  test("a resources widget with an invalid topology draws the map in the grid with the project's resources", async () => {
    wrap(<ProjectBoard detail={detail([{ id: "bad", type: "resources", title: "架构", config: { topology: { groups: 1 } } }])} onAgent={() => {}} />);
    expect(await screen.findByTestId("map")).toHaveTextContent("1 个资源");
  });
});
