import type { ReactNode } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { RequestError, queryClient } from "../foundation/api/request";
import { clearNotices, currentNotices } from "../foundation/display/notices";
import { ActionsPanel } from "./ActionsPanel";
import { AlertCenter } from "./AlertCenter";
import { ProjectAlertsTab } from "./ProjectAlertsTab";

// A tiny server behind the request function: answers by "METHOD path", records every call.
type Handler = (body: unknown) => unknown;
const server = vi.hoisted(() => ({ routes: new Map<string, Handler>(), calls: [] as { method: string; path: string; body: unknown }[] }));
vi.mock("../foundation/api/request", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../foundation/api/request")>();
  const call = async (method: string, path: string, body?: unknown) => {
    server.calls.push({ method, path, body });
    const h = server.routes.get(method + " " + path);
    if (!h) throw new actual.RequestError("未找到", 404);
    return h(body);
  };
  return {
    ...actual,
    api: {
      get: (p: string) => call("GET", p),
      post: (p: string, b?: unknown) => call("POST", p, b ?? {}),
      patch: (p: string, b?: unknown) => call("PATCH", p, b ?? {}),
      delete: (p: string) => call("DELETE", p),
    },
  };
});

const calls = (method: string, path: string) => server.calls.filter((c) => c.method === method && c.path === path);
const notices = () => currentNotices().map((n) => [n.text, n.kind]);

function Shown() {
  const loc = useLocation();
  return <pre data-testid="where">{JSON.stringify({ path: loc.pathname, state: loc.state })}</pre>;
}

const tree = (node: ReactNode, at = "/") => (
  <QueryClientProvider client={queryClient}>
    <MemoryRouter initialEntries={[at]}>
      <Routes>
        <Route path="*" element={node} />
        <Route path="/projects/:id/agent" element={<Shown />} />
      </Routes>
    </MemoryRouter>
  </QueryClientProvider>
);
const wrap = (node: ReactNode, at = "/") => render(tree(node, at));

beforeEach(() => {
  server.routes.clear();
  server.calls.length = 0;
  server.routes.set("GET /api/overview", () => ({ projects: [{ project: { id: "prj_a", name: "灵犀写作" } }] }));
});
afterEach(() => {
  cleanup();
  queryClient.clear();
  clearNotices();
});

const t = (h: number, m: number, s: number) => new Date(2025, 0, 2, h, m, s).toISOString();
const probed = {
  id: "alt_9",
  projectId: "prj_a",
  severity: "critical",
  title: "API 探测失败",
  message: "HTTP 502",
  status: "firing",
  count: 3,
  createdAt: new Date().toISOString(),
  failedProbes: [t(10, 0, 1), t(10, 1, 2)],
  deliveries: [{ at: t(10, 1, 3), phase: "firing", channel: "短信", status: "unconfirmed", messageId: "sm-1" }],
};

describe("alert center", () => {
  test("确认所选 asks only for the firing ones; the acknowledged one stays chosen for 关闭所选", async () => {
    const firing = { id: "alt_f", projectId: "prj_a", title: "CPU 过高", status: "firing" };
    const acked = { id: "alt_k", projectId: "prj_a", title: "磁盘将满", status: "acked" };
    server.routes.set("GET /api/alerts?status=open", () => [firing, acked]);
    server.routes.set("POST /api/alerts/alt_f/ack", () => ({ ok: true }));
    wrap(<AlertCenter />, "/alerts");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("checkbox", { name: "全选" }));
    await user.click(screen.getByRole("button", { name: "确认所选" }));
    await waitFor(() => expect(notices()).toEqual([["已确认 1 条", "info"]]));
    expect(server.calls.filter((c) => c.method === "POST").map((c) => c.path)).toEqual(["/api/alerts/alt_f/ack"]);
    await waitFor(() => expect(screen.getByRole("checkbox", { name: "选择「磁盘将满」" })).toBeChecked());
    expect(screen.getByRole("checkbox", { name: "选择「CPU 过高」" })).not.toBeChecked();
    expect(screen.getByText("已选 1 条")).toBeInTheDocument();
  });

  test("a row shows project, repeat mark, details; 确认 asks the server and refetches", async () => {
    let status = "firing";
    server.routes.set("GET /api/alerts?status=open", () => [{ ...probed, status }, { id: "alt_2", title: "无项目", status: "acked" }]);
    server.routes.set("POST /api/alerts/alt_9/ack", () => {
      status = "acked";
      return { ok: true };
    });
    wrap(<AlertCenter />);
    const row = (await screen.findByText("API 探测失败")).closest("li")!;
    expect(within(row).getByRole("link", { name: "灵犀写作" })).toHaveAttribute("href", "/projects/prj_a");
    expect(within(row).getByText("连续 3 轮")).toBeInTheDocument();
    expect(within(row).getByText("首次检测和 1 次重试均失败 · 通知记录")).toBeInTheDocument();
    expect(within(row).getByText("未确认受理")).toHaveClass("cv-alert-warn");
    expect(within(row).getByText("sm-1").tagName).toBe("CODE");
    expect(within(row).getByText("短信送达状态请凭消息 ID 在服务商后台查询。")).toBeInTheDocument();

    const other = screen.getByText("无项目").closest("li")!;
    expect(within(other).queryByRole("link")).toBeNull();
    expect(within(other).queryByRole("button", { name: "确认" })).toBeNull();
    expect(within(other).getByRole("button", { name: "关闭" })).toBeInTheDocument();

    await userEvent.click(within(row).getByRole("button", { name: "确认" }));
    expect(calls("POST", "/api/alerts/alt_9/ack")).toEqual([{ method: "POST", path: "/api/alerts/alt_9/ack", body: {} }]);
    await waitFor(() => expect(within(row).queryByRole("button", { name: "确认" })).toBeNull());
    expect(within(row).getByText("已确认")).toBeInTheDocument();
  });

  test("a refused change shows the server's message and still refetches", async () => {
    server.routes.set("GET /api/alerts?status=open", () => [probed]);
    server.routes.set("POST /api/alerts/alt_9/resolve", () => {
      throw new RequestError("告警已关闭", 409);
    });
    wrap(<AlertCenter />);
    await userEvent.click(await screen.findByRole("button", { name: "关闭" }));
    await waitFor(() => expect(notices()).toEqual([["告警已关闭", "error"]]));
    await waitFor(() => expect(calls("GET", "/api/alerts?status=open")).toHaveLength(2));
  });

  test("tabs ask for their filter; each filter has its empty title", async () => {
    server.routes.set("GET /api/alerts?status=open", () => []);
    server.routes.set("GET /api/alerts?status=resolved", () => []);
    server.routes.set("GET /api/alerts?status=", () => { throw new RequestError("服务端出错了", 500); });
    wrap(<AlertCenter />);
    expect(await screen.findByText("没有未处理的告警")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("tab", { name: "已恢复" }));
    expect(await screen.findByText("暂无记录")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("tab", { name: "全部" }));
    expect(await screen.findByText("服务端出错了", {}, { timeout: 4000 })).toBeInTheDocument();
  });
});

describe("project alerts tab", () => {
  const detail = {
    summary: { project: { id: "prj_a", name: "灵犀写作" } },
    alerts: [probed],
    rules: [{ id: "rul_disk", name: "磁盘偏高", metric: "srv.sh2.disk_pct", op: ">", threshold: 85, for: 3, severity: "warning" }],
  };

  test("让 Agent 排查 opens the agent tab with the prepared draft in the navigation state", async () => {
    server.routes.set("GET /api/projects/prj_a?range=7d", () => detail);
    wrap(<ProjectAlertsTab projectId="prj_a" />, "/projects/prj_a/alerts?range=7d");
    expect(await screen.findByText("×3")).toBeInTheDocument();
    expect(screen.queryByText(/首次检测/)).toBeNull();
    expect(screen.getByText("srv.sh2.disk_pct > 85 · 连续 3 次")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "让 Agent 排查" }));
    const where = JSON.parse(screen.getByTestId("where").textContent!);
    expect(where).toEqual({
      path: "/projects/prj_a/agent",
      state: { draft: "请只读排查告警 alt_9（API 探测失败），核实关联仓库和故障时的版本，生成一份可交给 Codex 的工单。不要修改或重启生产服务。" },
    });
  });

  test("a rule is deleted only after a confirmation naming it", async () => {
    server.routes.set("GET /api/projects/prj_a?range=24h", () => detail);
    server.routes.set("DELETE /api/rules/rul_disk", () => null);
    wrap(<ProjectAlertsTab projectId="prj_a" />, "/projects/prj_a/alerts");
    await userEvent.click(await screen.findByRole("button", { name: "删除规则" }));
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveTextContent("删除阈值规则「磁盘偏高」？");
    await userEvent.click(within(dialog).getByRole("button", { name: "取消" }));
    expect(calls("DELETE", "/api/rules/rul_disk")).toHaveLength(0);
    await userEvent.click(screen.getByRole("button", { name: "删除规则" }));
    await userEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "删除" }));
    await waitFor(() => expect(calls("DELETE", "/api/rules/rul_disk")).toHaveLength(1));
    await waitFor(() => expect(calls("GET", "/api/projects/prj_a?range=24h").length).toBeGreaterThan(1));
  });

  test("without alerts the tab explains where they come from", async () => {
    server.routes.set("GET /api/projects/prj_a?range=24h", () => ({ alerts: [], rules: [] }));
    wrap(<ProjectAlertsTab projectId="prj_a" />, "/projects/prj_a/alerts");
    expect(await screen.findByText(/没有告警记录。/)).toBeInTheDocument();
    expect(screen.queryByText("阈值规则")).toBeNull();
  });
});

describe("actions panel", () => {
  const guarded = {
    id: "act_1",
    name: "重启 lingxi-worker",
    target: "srv_hk1",
    command: "docker restart lingxi-worker",
    guard: "no_running_tasks",
    guardGroup: "skill",
    lastResult: "",
  };
  const project = (lastResult = "") => ({ actions: [{ ...guarded, lastResult }], summary: { tasks24h: { running: 2, queued: 1 } } });

  test("the confirmation counts unfinished tasks; a refusal shows the server's message", async () => {
    server.routes.set("POST /api/actions/act_1/run", () => {
      throw new RequestError("有 3 个任务未结束", 409);
    });
    wrap(<ActionsPanel project={project()} />);
    expect(screen.getByText("仅在无运行中任务时执行 (skill)")).toBeInTheDocument();
    expect(screen.getByText("[srv_hk1] docker restart lingxi-worker")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "执行" }));
    const dialog = screen.getByRole("dialog", { name: "执行「重启 lingxi-worker」？" });
    expect(dialog).toHaveTextContent("当前有 3 个任务未结束，服务端会拒绝执行。");
    await userEvent.click(within(dialog).getByRole("button", { name: "执行" }));
    await waitFor(() => expect(notices()).toEqual([["有 3 个任务未结束", "error"]]));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test("a run's output stays in the row after the project refetches with an empty last result", async () => {
    server.routes.set("POST /api/actions/act_1/run", () => ({ output: "exit 0\nrestarted" }));
    const view = wrap(<ActionsPanel project={{ actions: [{ ...guarded, guard: "none" }] }} />);
    await userEvent.click(screen.getByRole("button", { name: "执行" }));
    const dialog = screen.getByRole("dialog");
    expect(dialog).not.toHaveTextContent("任务");
    await userEvent.click(within(dialog).getByRole("button", { name: "执行" }));
    await waitFor(() => expect(screen.getByText(/restarted/)).toBeInTheDocument());
    view.rerender(tree(<ActionsPanel project={{ actions: [{ ...guarded, guard: "none", lastResult: "" }] }} />));
    expect(screen.getByText(/restarted/)).toBeInTheDocument();
  });

  test("without actions the panel explains them", () => {
    wrap(<ActionsPanel project={{ actions: [] }} />);
    expect(screen.getByText(/Agent 会把记忆中的规则落实为带前置条件的动作/)).toBeInTheDocument();
  });
});
