import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { Notices, clearNotices, currentNotices, notify } from "./notices";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  clearNotices();
  vi.useRealTimers();
});

test("errors stay 5.2 s, other notices 2.8 s", () => {
  render(<Notices />);
  act(() => {
    notify("保存成功");
    notify("保存失败", "error");
  });
  const region = screen.getByRole("status");
  expect(region).toHaveTextContent("保存成功");
  expect(region).toHaveTextContent("保存失败");

  act(() => vi.advanceTimersByTime(2799));
  expect(region).toHaveTextContent("保存成功");
  act(() => vi.advanceTimersByTime(1));
  expect(region).not.toHaveTextContent("保存成功");
  expect(region).toHaveTextContent("保存失败");

  act(() => vi.advanceTimersByTime(5200 - 2800 - 1));
  expect(region).toHaveTextContent("保存失败");
  act(() => vi.advanceTimersByTime(1));
  expect(currentNotices()).toEqual([]);
});

test("equal texts are separate notices with their own timers", () => {
  render(<Notices />);
  act(() => {
    notify("已复制");
  });
  act(() => vi.advanceTimersByTime(1000));
  act(() => {
    notify("已复制");
  });
  expect(screen.getAllByText("已复制")).toHaveLength(2);
  const [first, second] = currentNotices();
  expect(second.id).toBeGreaterThan(first.id);

  act(() => vi.advanceTimersByTime(1800));
  expect(screen.getAllByText("已复制")).toHaveLength(1);
  expect(currentNotices()[0].id).toBe(second.id);
});

test("notify works with no region mounted, and the region shows what is pending", () => {
  notify("后台通知", "error");
  render(<Notices />);
  expect(screen.getByRole("status")).toHaveTextContent("后台通知");
  expect(document.querySelector('.cv-notice[data-kind="error"]')).not.toBeNull();
});

test("at most three stack, the oldest leaving first; each is one line with its text as tooltip", () => {
  render(<Notices />);
  act(() => {
    for (const t of ["一", "二", "三", "四"]) notify(t);
  });
  expect(currentNotices().map((n) => n.text)).toEqual(["二", "三", "四"]);
  expect(screen.getByText("四")).toHaveAttribute("title", "四");
  // The dropped notice's timer is gone with it: the rest still leave on their own.
  act(() => vi.advanceTimersByTime(2800));
  expect(currentNotices()).toEqual([]);
});

test("a notice with somewhere to go opens it when pressed, and closes", () => {
  const onPress = vi.fn();
  render(<Notices />);
  act(() => {
    notify("告警：CPU 过高", "error", { onPress });
  });
  act(() => screen.getByRole("button", { name: "告警：CPU 过高" }).click());
  expect(onPress).toHaveBeenCalledTimes(1);
  expect(currentNotices()).toEqual([]);
});
