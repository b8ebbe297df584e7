import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, test, vi } from "vitest";
import { queryClient } from "../foundation/api/request";
import PublicBoardView from "./PublicBoardView";

const TOKEN = "sb_" + "0f".repeat(24);
const BOARD = {
  title: "对外状态",
  at: "2025-03-10T04:00:00.000Z",
  tasks: false,
  logs: [],
  servers: [],
  graph: null,
  services: [{ id: "col_1", name: "官网在线", status: "ok", lastRun: "2025-03-10T03:59:00.000Z", days: [] }],
  cards: [
    { id: "w1", title: "请求数", type: "stat", unit: "次", value: 1234.5, spark: [] },
    { id: "w2", title: "旧名", type: "stat", unit: "", value: null, style: { title: "错误率" } },
  ],
  design: { order: ["services"] },
};

function show(answers: (() => Response)[]) {
  const fetch = vi.fn(async () => (answers.length > 1 ? answers.shift()! : answers[0])());
  vi.stubGlobal("fetch", fetch);
  render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={["/status#" + TOKEN]}>
        <PublicBoardView />
      </MemoryRouter>
    </QueryClientProvider>,
  );
  return fetch;
}

afterEach(() => {
  cleanup();
  queryClient.clear();
  vi.unstubAllGlobals();
});

const ok = () => new Response(JSON.stringify(BOARD), { status: 200 });
const broken = () => new Response("bad gateway", { status: 502 });

describe("the public board page", () => {
  test("draws the sections in the design's order, with section buttons", async () => {
    show([ok]);
    expect(await screen.findByRole("heading", { name: "对外状态" })).toBeInTheDocument();
    const buttons = screen.getByRole("navigation", { name: "看板区块" }).querySelectorAll("button");
    expect([...buttons].map((b) => b.textContent)).toEqual(["服务可用性", "核心指标"]);
    expect(document.getElementById("board-services")!.compareDocumentPosition(document.getElementById("board-metrics")!)).toBe(
      Node.DOCUMENT_POSITION_FOLLOWING,
    );
    expect(screen.getByText("1,234.5")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "错误率" })).toBeInTheDocument();
    expect(screen.getByText("—")).toBeInTheDocument();
    expect(screen.getAllByText("等待采样")).toHaveLength(2);
    expect(screen.queryByText(/演示数据/)).toBeNull();
  });

  test("a failed refresh replaces the board with the message; reloading brings it back", async () => {
    const user = userEvent.setup();
    const fetch = show([ok, broken, ok]);
    await screen.findByRole("heading", { name: "对外状态" });
    await user.click(screen.getByRole("button", { name: "刷新看板" }));
    expect(await screen.findByText("读取失败，请检查网络或代理配置")).toBeInTheDocument();
    expect(screen.queryByRole("heading", { name: "对外状态" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "重新加载" }));
    expect(await screen.findByRole("heading", { name: "对外状态" })).toBeInTheDocument();
    expect(fetch).toHaveBeenCalledTimes(3);
  });

  test("the shared task log opens a task's details, which close for good once the task leaves the log", async () => {
    const user = userEvent.setup();
    const task = (id: string, name: string) => ({ id, name, status: "success", updatedAt: "2025-03-10T03:00:00.000Z" });
    const withTasks = (logs: unknown[]) => () => new Response(JSON.stringify({ ...BOARD, tasks: true, logs }), { status: 200 });
    const both = withTasks([task("t1", "日报生成"), task("t2", "周报生成")]);
    show([both, withTasks([task("t2", "周报生成")]), both]);
    await screen.findByText("最近 2 条");
    await user.click(screen.getByRole("button", { name: /日报生成/ }));
    const dialog = screen.getByRole("dialog", { name: "任务详情" });
    expect(within(dialog).getByText("任务已完成")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "刷新看板" }));
    await screen.findByText("最近 1 条");
    expect(screen.queryByRole("dialog", { name: "任务详情" })).toBeNull();
    // Its return on a later refresh does not bring the dialog back.
    await user.click(screen.getByRole("button", { name: "刷新看板" }));
    await screen.findByText("最近 2 条");
    expect(screen.queryByRole("dialog", { name: "任务详情" })).toBeNull();
  });
});
