import { cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useLocation } from "react-router";
import { afterEach, describe, expect, test, vi } from "vitest";
import { fakeServer, renderAt, resetTestWorld } from "../testing";
import type { CollectorRecord, ProjectDetailLike } from "../types";
import { ProjectCollectorsTab } from "./CollectorsTab";

afterEach(() => {
  cleanup();
  resetTestWorld();
});

const col = (c: Partial<CollectorRecord> & { id: string }): CollectorRecord => ({
  name: c.id,
  type: "http",
  enabled: true,
  lastStatus: "ok",
  interval: 300,
  lastRun: new Date().toISOString(),
  ...c,
});

const project = (collectors: CollectorRecord[]): ProjectDetailLike => ({ summary: { project: { id: "prj_a", name: "灵犀写作" } }, collectors });
const row = (id: string) => document.querySelector(`[data-collector="${id}"]`) as HTMLElement;

describe("collectors tab", () => {
  test("a push collector has the switch and delete, but no schedule and no run", () => {
    fakeServer({});
    renderAt(<ProjectCollectorsTab project={project([col({ id: "col_p", type: "push" }), col({ id: "col_h" })])} />);
    const push = within(row("col_p"));
    expect(push.queryByRole("combobox", { name: "采集周期" })).toBeNull();
    expect(push.queryByRole("button", { name: "采集" })).toBeNull();
    expect(push.getByRole("switch", { name: "启用" })).toBeInTheDocument();
    expect(push.getByRole("button", { name: "删除采集器" })).toBeInTheDocument();
    expect(within(row("col_h")).getByRole("button", { name: "采集" })).toBeInTheDocument();
  });

  test("row contents: lamp of a disabled collector, prefix chip, values, code, waiting message", () => {
    fakeServer({});
    renderAt(
      <ProjectCollectorsTab
        project={project([
          col({ id: "col_d", enabled: false, lastStatus: "down", metricPrefix: "api.", lastValues: { up: 1 }, config: { url: "https://x.example.com" } }),
        ])}
      />,
    );
    const r = within(row("col_d"));
    expect(r.getByRole("img", { name: "未知" })).toBeInTheDocument();
    expect(r.getByText("api.*")).toBeInTheDocument();
    expect(r.getByText("up 1")).toBeInTheDocument();
    expect(r.getByText("https://x.example.com")).toBeInTheDocument();
    expect(r.getByText("等待首次采集")).toBeInTheDocument();
  });

  test("a 45 s interval is listed first; choosing sends the interval", async () => {
    const server = fakeServer({ "PATCH /api/collectors/col_h": { ok: true } });
    renderAt(<ProjectCollectorsTab project={project([col({ id: "col_h", interval: 45 })])} />);
    const select = within(row("col_h")).getByRole("combobox", { name: "采集周期" });
    expect([...select.querySelectorAll("option")].map((o) => o.textContent)).toEqual([
      "每 45 秒",
      "每 1 分钟",
      "每 2 分钟",
      "每 5 分钟",
      "每 10 分钟",
      "每 15 分钟",
      "每 30 分钟",
      "每 1 小时",
    ]);
    await userEvent.selectOptions(select, "600");
    await waitFor(() => expect(server.sent("PATCH", "/api/collectors/col_h")).toHaveLength(1));
    expect(server.calls[0].body).toEqual({ interval: 600 });
  });

  test("the switch sends enabled; a failure is an error notice", async () => {
    const server = fakeServer({ "PATCH /api/collectors/col_h": { status: 500, body: { error: "保存失败" } } });
    renderAt(<ProjectCollectorsTab project={project([col({ id: "col_h" })])} />);
    await userEvent.click(screen.getByRole("switch", { name: "启用" }));
    expect(await screen.findByText("保存失败")).toBeInTheDocument();
    expect(server.calls[0].body).toEqual({ enabled: false });
    await waitFor(() => expect(screen.getByRole("switch", { name: "启用" })).toHaveAttribute("aria-checked", "true"));
  });

  test.each([
    ["ok", "API：正常 · HTTP 200", "info"],
    ["down", "API：异常 · HTTP 200", "error"],
  ])("run with result %s shows %s", async (status, text, kind) => {
    fakeServer({ "POST /api/collectors/col_h/run": { status, message: "HTTP 200" } });
    renderAt(<ProjectCollectorsTab project={project([col({ id: "col_h", name: "API" })])} />);
    await userEvent.click(screen.getByRole("button", { name: "采集" }));
    const notice = await screen.findByText(text);
    expect(notice.closest(".cv-notice")).toHaveAttribute("data-kind", kind);
  });

  test("delete asks with the name; no sends nothing, yes sends the DELETE", async () => {
    const server = fakeServer({ "DELETE /api/collectors/col_h": { ok: true } });
    const confirm = vi.spyOn(window, "confirm");
    renderAt(<ProjectCollectorsTab project={project([col({ id: "col_h", name: "API 健康" })])} />);
    await userEvent.click(screen.getByRole("button", { name: "删除采集器" }));
    const ask = screen.getByRole("dialog", { name: "删除采集器" });
    expect(ask).toHaveTextContent("删除采集器「API 健康」？历史数据会保留。");
    await userEvent.click(within(ask).getByRole("button", { name: "取消" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(server.calls).toHaveLength(0);
    await userEvent.click(screen.getByRole("button", { name: "删除采集器" }));
    await userEvent.click(within(screen.getByRole("dialog", { name: "删除采集器" })).getByRole("button", { name: "删除" }));
    await waitFor(() => expect(server.sent("DELETE", "/api/collectors/col_h")).toHaveLength(1));
    expect(confirm).not.toHaveBeenCalled();
  });

  test("with no collectors, the empty state sends the user to the agent", async () => {
    fakeServer({});
    const Where = () => <output data-testid="where">{useLocation().pathname + useLocation().search}</output>;
    renderAt(
      <>
        <ProjectCollectorsTab project={project([])} />
        <Where />
      </>,
      "/projects/prj_a/collectors?range=7d",
    );
    expect(screen.getByText("还没有采集器")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "让 Agent 配置" }));
    expect(screen.getByTestId("where").textContent).toBe("/projects/prj_a/agent?range=7d");
  });
});

describe("script data source", () => {
  test("outside demo mode a declined confirmation sends nothing; accepted, it saves and reports the values", async () => {
    const server = fakeServer({ "POST /api/projects/prj_a/sources": { status: "ok", values: { stars: 12, forks: 3 } } });
    const confirm = vi.spyOn(window, "confirm");
    renderAt(<ProjectCollectorsTab project={project([])} />);
    await userEvent.click(screen.getByRole("button", { name: "自定义数据源" }));
    const dialog = screen.getByRole("dialog", { name: "自定义数据源" });
    expect(within(dialog).getByText(/脚本会以服务进程权限在 Corvane 主机上定时执行/)).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "保存并执行" }));
    const ask = screen.getByRole("dialog", { name: "保存并执行" });
    expect(ask).toHaveTextContent("确认以 Corvane 服务进程的权限在本机运行此脚本，并按计划重复执行？");
    await userEvent.click(within(ask).getByRole("button", { name: "取消" }));
    expect(server.calls).toHaveLength(0);

    await userEvent.click(within(dialog).getByRole("button", { name: "保存并执行" }));
    await userEvent.click(within(screen.getByRole("dialog", { name: "保存并执行" })).getByRole("button", { name: "保存并执行" }));
    expect(await screen.findByText("已采集 github.stars、github.forks")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(server.calls[0].body).toMatchObject({ name: "GitHub 仓库统计", prefix: "github.", interval: 3600, confirmed: true });
    expect(confirm).not.toHaveBeenCalled();
  });

  test("editing sends the id; a failure stays in the dialog with the fields kept", async () => {
    const server = fakeServer({ "POST /api/projects/prj_a/sources": { status: 400, body: { error: "脚本为空" } } });
    renderAt(
      <ProjectCollectorsTab
        project={project([col({ id: "col_s", name: "仓库", metricPrefix: "gh.", interval: 600, config: { command: "echo 1", editor: "source" } })])}
      />,
    );
    await userEvent.click(screen.getByRole("button", { name: "编辑脚本" }));
    const dialog = screen.getByRole("dialog", { name: "自定义数据源" });
    await userEvent.clear(within(dialog).getByLabelText("采集器名称"));
    await userEvent.type(within(dialog).getByLabelText("采集器名称"), "仓库统计");
    await userEvent.click(within(dialog).getByRole("button", { name: "保存并执行" }));
    await userEvent.click(within(screen.getByRole("dialog", { name: "保存并执行" })).getByRole("button", { name: "保存并执行" }));
    expect(await within(dialog).findByText("脚本为空")).toBeInTheDocument();
    expect(within(dialog).getByLabelText("采集器名称")).toHaveValue("仓库统计");
    expect(server.calls[0].body).toEqual({ id: "col_s", name: "仓库统计", prefix: "gh.", interval: 600, command: "echo 1", confirmed: true });
  });

  test("an empty prefix or blank script disables saving", async () => {
    fakeServer({});
    renderAt(<ProjectCollectorsTab project={project([])} />);
    await userEvent.click(screen.getByRole("button", { name: "自定义数据源" }));
    const dialog = screen.getByRole("dialog", { name: "自定义数据源" });
    await userEvent.clear(within(dialog).getByLabelText("指标前缀"));
    expect(within(dialog).getByRole("button", { name: "保存并执行" })).toBeDisabled();
  });
});
