import type { ReactNode } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { queryClient } from "../../foundation/api/request";
import { clearNotices, currentNotices } from "../../foundation/display/notices";
import type { WidgetRecord } from "../model";
import RankingEditor from "./RankingEditor";
import ViewEditor from "./ViewEditor";

type Handler = (body: unknown) => unknown;
const server = vi.hoisted(() => ({ routes: new Map<string, Handler>(), calls: [] as { method: string; path: string; body: unknown }[] }));
vi.mock("../../foundation/api/request", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../foundation/api/request")>();
  const call = async (method: string, path: string, body?: unknown) => {
    server.calls.push({ method, path, body });
    const h = server.routes.get(method + " " + path.split("?")[0]);
    if (!h) throw new actual.RequestError("未找到", 404);
    return h(body);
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

const wrap = (node: ReactNode) =>
  render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>{node}</MemoryRouter>
    </QueryClientProvider>,
  );
const calls = (method: string) => server.calls.filter((c) => c.method === method);
const button = (name: string) => screen.getByRole("button", { name });

beforeEach(() => {
  server.routes.clear();
  server.calls.length = 0;
  server.routes.set("GET /api/overview", () => ({ projects: [{ project: { id: "prj_a", name: "灵犀" } }] }));
  server.routes.set("GET /api/metrics", () => ["cdn.visits", "srv.hk1.cpu_pct"]);
  server.routes.set("POST /api/widgets/preview", () => ({ value: 42, series: [] }));
  server.routes.set("PATCH /api/widgets/w4", () => ({ ok: true }));
});
afterEach(() => {
  cleanup();
  queryClient.clear();
  clearNotices();
});

const stat: WidgetRecord = {
  id: "w4",
  projectId: "prj_a",
  type: "stat",
  title: "API 延迟",
  config: { unit: "ms", view: { columns: 6, height: 200 } },
  data: { value: 84, range: "7d" },
  updatedAt: "2024-05-01T00:00:00Z",
};

describe("view editor", () => {
  test("a preview without code renders the built-in widget and allows saving at once", async () => {
    const onClose = vi.fn();
    wrap(<ViewEditor widget={stat} onClose={onClose} />);
    expect(screen.getByRole("dialog", { name: "自定义组件 · API 延迟" })).toBeInTheDocument();
    await userEvent.click(button("预览"));
    await screen.findByRole("heading", { name: "数据预览" });
    expect(calls("POST")[0]).toMatchObject({ path: "/api/widgets/preview", body: { id: "w4", range: "7d", view: { columns: 6, height: 200, inputs: [] } } });
    expect(document.querySelector(".cv-ve-preview .cv-widget-value")!.textContent).toBe("42ms");
    expect(button("保存到看板")).toBeEnabled();
    await userEvent.click(button("保存到看板"));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(calls("PATCH")[0].body).toEqual({ view: { columns: 6, height: 200 }, title: "API 延迟", expectedUpdatedAt: "2024-05-01T00:00:00Z" });
    expect(currentNotices().map((n) => n.text)).toEqual(["已保存到服务端看板"]);
  });

  test("恢复默认 then saving stores an empty view", async () => {
    wrap(<ViewEditor widget={stat} onClose={() => {}} />);
    await userEvent.click(button("恢复默认"));
    await userEvent.click(button("保存到看板"));
    await waitFor(() => expect(calls("PATCH").length).toBe(1));
    expect((calls("PATCH")[0].body as { view: unknown }).view).toEqual({});
  });

  test("a refused save keeps the dialog and shows the server's message", async () => {
    server.routes.set("PATCH /api/widgets/w4", () => {
      throw new Error("组件已被其他设备修改");
    });
    const onClose = vi.fn();
    wrap(<ViewEditor widget={stat} onClose={onClose} />);
    await userEvent.click(button("保存到看板"));
    expect(await screen.findByRole("alert")).toHaveTextContent("组件已被其他设备修改");
    expect(onClose).not.toHaveBeenCalled();
    expect(button("保存到看板")).toBeEnabled();
  });

  test("code needs a current preview; rows without code cannot be previewed", async () => {
    wrap(<ViewEditor widget={stat} onClose={() => {}} />);
    await userEvent.click(button("添加指标"));
    expect(screen.getByText(/请选择模板或填写 JSX 来展示附加指标。/)).toBeInTheDocument();
    expect(button("预览")).toBeDisabled();
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "载入模板" }), "数字卡片");
    expect((screen.getByRole("textbox", { name: "组件代码" }) as HTMLTextAreaElement).value).toContain("function Widget({ ctx })");
    // A row still lacks its project and metric.
    expect(button("预览")).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "移除指标" }));
    expect(button("预览")).toBeEnabled();
    expect(button("保存到看板")).toBeDisabled();
  });

  test("the 33rd metric row cannot be added", async () => {
    wrap(<ViewEditor board="prj_a" onClose={() => {}} />);
    expect(screen.getByRole("dialog", { name: "添加图表组件" })).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "数据源" })).toBeInTheDocument();
    const add = button("添加指标");
    for (let i = 1; i < 32; i++) await userEvent.click(add);
    expect(screen.getAllByRole("button", { name: "移除指标" }).length).toBe(32);
    expect(add).toBeDisabled();
  });

  test("a new chart on the overview posts to the overview board with its rows as series", async () => {
    server.routes.set("POST /api/projects/overview/widgets", () => ({ id: "wdg_1" }));
    wrap(<ViewEditor board="overview" onClose={() => {}} />);
    expect(screen.queryByText("首页置顶卡片 · 独立 JSX")).toBeNull();
    await userEvent.type(screen.getByLabelText("组件标题"), "访问");
    await userEvent.type(screen.getByLabelText("单位"), "次");
    await userEvent.selectOptions(screen.getByLabelText("指标所属项目"), "prj_a");
    await waitFor(() => expect(within(screen.getByLabelText("采集指标")).getAllByRole("option").length).toBe(3));
    await userEvent.selectOptions(screen.getByLabelText("采集指标"), "cdn.visits");
    await userEvent.click(button("保存到看板"));
    await waitFor(() => expect(calls("POST").some((c) => c.path === "/api/projects/overview/widgets")).toBe(true));
    expect(calls("POST").find((c) => c.path.endsWith("/widgets"))!.body).toEqual({
      type: "chart",
      title: "访问",
      size: "lg",
      config: { series: [{ project: "prj_a", metric: "cdn.visits", label: "" }], kind: "line", unit: "次", view: {} },
    });
  });
});

describe("ranking editor", () => {
  beforeEach(() => {
    server.routes.set("GET /api/projects/prj_a", () => ({
      collectors: [
        { id: "col_cmd", name: "页面统计", type: "command", enabled: true, metricPrefix: "cdn." },
        { id: "col_http", name: "前端在线", type: "http", enabled: true, metricPrefix: "web." },
      ],
      servers: [],
      board: [{ id: "a", type: "stat", order: 3 }],
    }));
    server.routes.set("PATCH /api/widgets/r1", () => ({ ok: true }));
  });

  test("switching a ranking to collector details and saving drops its series", async () => {
    const r: WidgetRecord = { id: "r1", projectId: "prj_a", type: "ranking", title: "排行", config: { series: [{ label: "首页", metric: "cdn.visits" }], agg: "sum", limit: 5 } };
    const onClose = vi.fn();
    wrap(<RankingEditor projectId="prj_a" widget={r} onClose={onClose} />);
    expect(screen.getByRole("dialog", { name: "编辑排行列表" })).toBeInTheDocument();
    await userEvent.click(button("采集器明细"));
    expect(button("保存修改")).toBeDisabled();
    const select = screen.getByLabelText("采集器");
    await waitFor(() => expect(within(select).getAllByRole("option").map((o) => o.textContent)).toEqual(["选择采集器", "页面统计"]));
    await userEvent.selectOptions(select, "col_cmd");
    const limit = screen.getByLabelText("默认显示条数");
    await userEvent.clear(limit);
    await userEvent.type(limit, "7.9");
    await userEvent.click(button("保存修改"));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    const body = calls("PATCH")[0].body as { config: Record<string, unknown> };
    expect(body.config).not.toHaveProperty("series");
    expect(body.config).toMatchObject({ collector_id: "col_cmd", limit: 7 });
    expect(currentNotices().map((n) => n.text)).toEqual(["排行列表已更新"]);
  });

  test("a failed save keeps the dialog and shows an error notice", async () => {
    server.routes.set("POST /api/projects/prj_a/widgets", () => {
      throw new Error("看板已满");
    });
    const onClose = vi.fn();
    wrap(<RankingEditor projectId="prj_a" onClose={onClose} />);
    await waitFor(() => expect(within(screen.getByLabelText("指标")).getAllByRole("option").length).toBe(3));
    await userEvent.selectOptions(screen.getByLabelText("指标"), "cdn.visits");
    // The metric's collector names the row.
    expect(screen.getByLabelText("名称")).toHaveValue("页面统计");
    await userEvent.click(button("添加到面板"));
    await waitFor(() => expect(currentNotices().map((n) => [n.text, n.kind])).toEqual([["看板已满", "error"]]));
    expect(calls("POST").find((c) => c.path.endsWith("/widgets"))!.body).toMatchObject({ type: "ranking", order: 4, size: "lg" });
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });
});
