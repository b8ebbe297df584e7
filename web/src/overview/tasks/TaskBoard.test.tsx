import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { queryClient } from "../../foundation/api/request";
import { clearNotices, currentNotices } from "../../foundation/display/notices";
import { TaskBoard } from "./TaskBoard";
import type { Task } from "./model";

const server = vi.hoisted(() => ({ answer: (() => []) as () => unknown, gets: 0 }));
vi.mock("../../foundation/api/request", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../foundation/api/request")>();
  return {
    ...actual,
    api: {
      ...actual.api,
      get: async () => {
        server.gets++;
        return server.answer();
      },
    },
  };
});

const ago = (s: number) => new Date(Date.now() - s * 1000).toISOString();
const many = (n: number, over: Partial<Task> = {}): Task[] =>
  Array.from({ length: n }, (_, i) => ({
    id: "tsk_" + i,
    name: "任务 " + i,
    group: "skill",
    status: "success",
    startedAt: ago(1000 + i),
    finishedAt: ago(500 + i),
    updatedAt: ago(500 + i),
    ...over,
  }));

const board = (props: Partial<Parameters<typeof TaskBoard>[0]> = {}) =>
  render(
    <QueryClientProvider client={queryClient}>
      <TaskBoard projectId="prj_a" ingestUrl="https://panel.example.com/api/ingest/prj_a" ingestToken="cvi_secret_42" {...props} />
    </QueryClientProvider>,
  );

const cards = () => document.querySelectorAll(".cv-task-card");

beforeEach(() => {
  server.gets = 0;
});
afterEach(() => {
  cleanup();
  queryClient.clear();
  clearNotices();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("task board", () => {
  test("45 matches show 20 cards, then 20 more per press", async () => {
    server.answer = () => many(45);
    board();
    await screen.findByText("加载更多（还有 25 条）");
    expect(cards()).toHaveLength(20);
    await userEvent.click(screen.getByText("加载更多（还有 25 条）"));
    expect(cards()).toHaveLength(40);
    await userEvent.click(screen.getByText("加载更多（还有 5 条）"));
    expect(cards()).toHaveLength(45);
    expect(screen.queryByText(/加载更多/)).toBeNull();
  });

  test("the group selector shows only with two groups", async () => {
    server.answer = () => many(3);
    board();
    await screen.findByLabelText("搜索任务");
    expect(screen.queryByLabelText("按分组筛选")).toBeNull();
    cleanup();
    queryClient.clear();
    server.answer = () => [...many(2), ...many(1, { id: "tsk_s", group: "sync" })];
    board();
    const select = await screen.findByLabelText("按分组筛选");
    expect(within(select).getAllByRole("option").map((o) => o.textContent)).toEqual(["全部分组", "skill", "sync"]);
  });

  test("a running task started 90 s ago ticks every second", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    server.answer = () => [{ id: "tsk_r", name: "长文润色", status: "running", progress: 64, startedAt: ago(90), updatedAt: ago(5) }];
    board();
    const card = await screen.findByRole("button", { name: /长文润色/ });
    expect(card).toHaveTextContent("已运行01:30");
    await act(async () => {
      vi.advanceTimersByTime(1000);
    });
    expect(card).toHaveTextContent("已运行01:31");
    expect(within(card).getByRole("progressbar", { name: "任务进度" })).toHaveAttribute("aria-valuenow", "64");
  });

  test("the summary counts past the status filter; 清除筛选 resets all but the ordering", async () => {
    server.answer = () => [...many(3), ...many(1, { id: "tsk_f", name: "画像刷新", status: "failed" })];
    board();
    const summary = await screen.findByRole("group", { name: "按任务状态筛选" });
    await userEvent.click(within(summary).getByRole("button", { name: /失败/ }));
    await userEvent.selectOptions(screen.getByLabelText("任务排序"), "updated");
    await userEvent.type(screen.getByLabelText("搜索任务"), "任务 1");
    expect(within(summary).getByRole("button", { name: /已完成/ })).toHaveTextContent("1");
    expect(within(summary).getByRole("button", { name: /全部任务/ })).toHaveTextContent("1");
    expect(cards()).toHaveLength(0);
    await userEvent.click(screen.getByText("清除筛选"));
    expect(cards()).toHaveLength(4);
    expect(screen.getByLabelText("搜索任务")).toHaveValue("");
    expect(screen.getByLabelText("任务排序")).toHaveValue("updated");
    expect(within(summary).getByRole("button", { name: /全部任务/ })).toHaveAttribute("aria-pressed", "true");
  });

  test("pressing the selected status returns to all tasks", async () => {
    server.answer = () => [...many(2), ...many(1, { id: "tsk_f", status: "failed" })];
    board();
    const failed = await screen.findByRole("button", { name: /^失败/ });
    await userEvent.click(failed);
    expect(cards()).toHaveLength(1);
    await userEvent.click(failed);
    expect(cards()).toHaveLength(3);
  });

  test("the detail dialog closes by itself when its task disappears", async () => {
    let list = many(2, { externalId: "skill-7" });
    list[1] = { ...list[1], id: "tsk_b", externalId: "" };
    server.answer = () => list;
    board();
    await userEvent.click(await screen.findByRole("button", { name: /任务 0/ }));
    const dialog = screen.getByRole("dialog", { name: "任务详情" });
    expect(dialog).toHaveTextContent("外部 ID");
    expect(dialog).toHaveTextContent("skill-7");
    list = list.slice(1);
    await act(() => queryClient.invalidateQueries({ queryKey: ["tasks"] }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  test("the report dialog previews the placeholder; only the copy carries the token", async () => {
    const writeText = vi.fn(async (_: string) => {});
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    server.answer = () => many(1);
    board();
    await userEvent.click(await screen.findByRole("button", { name: "上报接口" }));
    const dialog = screen.getByRole("dialog", { name: "任务上报接口" });
    expect(dialog).toHaveTextContent("$CORVANE_INGEST_TOKEN");
    expect(dialog).not.toHaveTextContent("cvi_secret_42");
    await userEvent.click(within(dialog).getByRole("button", { name: "复制完整命令（含密钥）" }));
    expect(writeText.mock.calls[0][0]).toContain("Bearer cvi_secret_42");
    expect(writeText.mock.calls[0][0]).not.toContain("\n");
    await userEvent.click(within(dialog).getByRole("button", { name: "复制上报密钥" }));
    expect(writeText.mock.calls[1][0]).toBe("cvi_secret_42");
    expect(currentNotices().map((n) => n.text)).toEqual(["已复制含密钥的命令，请勿发送到对话中", "已复制上报密钥，请勿发送到对话中"]);
  });

  test("without a token both copy buttons are disabled", async () => {
    server.answer = () => [];
    board({ ingestToken: "" });
    await screen.findByText("还没有业务任务");
    for (const b of within(screen.getByRole("group", { name: "按任务状态筛选" })).getAllByRole("button")) expect(b).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "接入任务上报" }));
    const dialog = screen.getByRole("dialog", { name: "任务上报接口" });
    expect(within(dialog).getByRole("button", { name: "复制上报密钥" })).toBeDisabled();
    expect(within(dialog).getByRole("button", { name: "复制完整命令（含密钥）" })).toBeDisabled();
  });

  test("a failed refresh keeps the board under the stale notice with 重试", async () => {
    server.answer = () => many(2);
    board();
    await screen.findByRole("button", { name: /任务 0/ });
    server.answer = () => {
      throw new Error("网关超时");
    };
    await act(() => queryClient.refetchQueries({ queryKey: ["tasks"] }).catch(() => {}));
    await screen.findByText(/^数据可能已过期 · 最后更新 \d\d:\d\d · 网关超时$/, {}, { timeout: 4000 });
    expect(cards()).toHaveLength(2);
    server.answer = () => many(3);
    await userEvent.click(screen.getByRole("button", { name: "重试" }));
    await waitFor(() => expect(cards()).toHaveLength(3));
    await waitFor(() => expect(screen.queryByText(/数据可能已过期/)).toBeNull());
  });

  test("200 tasks bring the note", async () => {
    server.answer = () => many(200);
    board();
    expect(await screen.findByText("当前展示最近更新的 200 条任务")).toBeInTheDocument();
  });
});
