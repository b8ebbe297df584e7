import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test } from "vitest";
import { WidgetCard, type WidgetRecord } from "./WidgetCard";

afterEach(cleanup);

describe("widget card", () => {
  test.each<[string, WidgetRecord, string]>([
    ["a stat with decimals and unit", { type: "stat", title: "延迟", config: { unit: "ms", decimals: 1 }, data: { value: 84.06 } }, "84.1ms"],
    ["a progress against the expected count", { type: "progress", title: "任务", data: { counts: { success: 3, total: 3 }, expected: 16 } }, "3/ 16 成功"],
    ["an empty status list", { type: "status", title: "在线", data: { items: [] } }, "还没有采集器"],
    ["an unknown kind names itself", { type: "sankey", title: "流向" }, "未知组件类型 sankey"],
  ])("%s", (_name, widget, text) => {
    const { container } = render(<WidgetCard widget={widget} />);
    expect(container.querySelector(".cv-widget-body")!.textContent).toBe(text);
  });

  test("the pin mark, the span from the size and a view's own columns", () => {
    const { container } = render(
      <>
        <WidgetCard widget={{ type: "stat", title: "访问", size: "lg", pinned: true, data: {} }} />
        <WidgetCard widget={{ type: "stat", title: "流量", size: "sm", config: { view: { columns: 5 } }, data: {} }} />
      </>,
    );
    expect(screen.getByRole("img", { name: "已置顶到首页" })).toBeInTheDocument();
    const cards = container.querySelectorAll<HTMLElement>(".cv-widget");
    expect(cards[0].style.getPropertyValue("--cv-span")).toBe("6");
    expect(cards[1].style.getPropertyValue("--cv-span")).toBe("5");
    expect(cards[1].dataset.fixedColumns).toBe("true");
  });
});
