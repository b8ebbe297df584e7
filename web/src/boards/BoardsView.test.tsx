// The boards screen against the demo data service, which keeps shared boards in local storage.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { queryClient } from "../foundation/api/request";
import { setActive } from "../foundation/connections/store";
import { clearNotices, currentNotices, Notices } from "../foundation/display/notices";
import BoardsView from "./BoardsView";

const stored = () => JSON.parse(localStorage.getItem("cv.demo.shares") ?? "null") as any[];
const notices = () => currentNotices().map((n) => n.text);
const row = (title: string) => screen.getByText(title, { selector: "h3" }).closest("li") as HTMLElement;

function show() {
  setActive("demo");
  render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={["/boards"]}>
        <BoardsView />
      </MemoryRouter>
      <Notices />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  localStorage.clear();
  queryClient.clear();
  clearNotices();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("the boards screen", () => {
  test("lists the demo board with its actions; a refused delete changes nothing", async () => {
    const user = userEvent.setup();
    show();
    expect(screen.getByText("演示看板仅在本浏览器内可用")).toBeInTheDocument();
    const sample = await waitFor(() => row("灵犀写作 · 运行状态"));
    expect(sample.querySelector(".cv-board-count")!.textContent).toBe("3 项服务　1 台服务器　5 个组件 　含业务日志");
    expect(within(sample).getByRole("link", { name: "查看看板" })).toHaveAttribute("href", window.location.origin + "/status#demo_sample");

    const confirm = vi.spyOn(window, "confirm");
    await user.click(within(sample).getByRole("button", { name: "删除" }));
    const ask = await screen.findByRole("dialog", { name: "删除看板" });
    expect(ask).toHaveTextContent("删除看板「灵犀写作 · 运行状态」？原链接将失效。");
    await user.click(within(ask).getByRole("button", { name: "取消" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(localStorage.getItem("cv.demo.shares")).toBeNull();

    await user.click(within(sample).getByRole("button", { name: "停用" }));
    await user.click(within(await screen.findByRole("dialog", { name: "停止分享" })).getByRole("button", { name: "停止分享" }));
    await waitFor(() => expect(within(row("灵犀写作 · 运行状态")).getByText("未分享")).toBeInTheDocument());
    const stopped = row("灵犀写作 · 运行状态");
    for (const name of ["查看看板", "复制链接", "复制嵌入代码", "更换链接", "停用"]) expect(within(stopped).queryByText(name)).toBeNull();
    expect(notices()).toContain("已更新看板");
    expect(stored()[0]).toMatchObject({ enabled: false, path: "" });
    expect(confirm).not.toHaveBeenCalled();
  });

  test("a new board keeps choices across source projects, checks its tiles and is saved", async () => {
    const user = userEvent.setup();
    show();
    await waitFor(() => row("灵犀写作 · 运行状态"));
    await user.click(screen.getByRole("button", { name: "新建看板" }));
    expect(screen.getByRole("heading", { name: "新建看板" })).toBeInTheDocument();

    const bind = await screen.findByLabelText("架构和任务来源（可选）");
    await waitFor(() => expect(within(bind).getByRole("option", { name: "潮汐短链" })).toBeInTheDocument());
    await user.selectOptions(bind, "prj_chaoxi");
    expect(screen.getByLabelText("看板名称")).toHaveValue("潮汐短链 · 运行状态");
    expect(screen.getByRole("checkbox", { name: "项目架构图" })).toBeChecked();

    await user.click(await screen.findByRole("checkbox", { name: "跳转在线" }));
    await user.selectOptions(screen.getByLabelText("数据来源项目"), "prj_beidou");
    await user.click(await screen.findByRole("checkbox", { name: "网关 QPS" }));
    await user.click(screen.getByRole("button", { name: "添加组件" }));
    expect(screen.getByText("已选 2 个组件 · 1 项服务 · 0 台服务器")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "保存草稿" }));
    expect(await screen.findByText("请选择指标")).toBeInTheDocument();
    await user.selectOptions(screen.getByLabelText("选择指标"), "gw.qps");
    await user.type(screen.getByLabelText("标题"), "网关请求");

    await user.selectOptions(screen.getByLabelText("数据来源项目"), "prj_chaoxi");
    expect(await screen.findByRole("checkbox", { name: "跳转在线" })).toBeChecked();
    expect(screen.queryByLabelText("选择指标")).toBeNull();

    await user.click(screen.getByRole("button", { name: "保存草稿" }));
    await waitFor(() => expect(notices()).toContain("已保存看板"));
    const saved = await waitFor(() => row("潮汐短链 · 运行状态"));
    expect(saved.querySelector(".cv-board-count")!.textContent).toBe("1 项服务　0 台服务器　2 个组件 ");
    expect(stored().find((b) => b.title === "潮汐短链 · 运行状态")).toMatchObject({
      projectId: "prj_chaoxi",
      enabled: false,
      collectorIds: ["col_c2"],
      widgetIds: ["b1"],
      tiles: [{ projectId: "prj_beidou", metric: "gw.qps", title: "网关请求", type: "chart" }],
    });
  });
});
