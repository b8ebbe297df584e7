import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test } from "vitest";
import { ChangeBadge } from "./ChangeBadge";
import { Gauge } from "./Gauge";
import { HourlyRunBars } from "./HourlyRunBars";
import { TinyMeter, UsageMeter } from "./Meters";
import { Sparkline } from "../../foundation/display/charts/Sparkline";

afterEach(cleanup);

describe("sparkline", () => {
  test.each([
    [[], "等待采样"],
    [[{ t: 1, v: 2 }], "首个采样点 · 等待下次采集"],
  ])("%j → %s", (points, text) => {
    render(<Sparkline points={points} />);
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  test("two instances use different gradient ids", () => {
    const pts = [{ t: 1, v: 2 }, { t: 2, v: 3 }];
    const { container } = render(
      <>
        <Sparkline points={pts} />
        <Sparkline points={pts} />
      </>,
    );
    const ids = [...container.querySelectorAll("linearGradient")].map((g) => g.id);
    expect(new Set(ids).size).toBe(2);
    expect(container.querySelector("path")!.getAttribute("style")).toContain(`url(#${ids[0]})`);
  });
});

describe("gauge", () => {
  test.each([
    [80, undefined, "80", "接近上限"],
    [90, undefined, "90", "已超过危险线"],
    [null, undefined, "—", "健康"],
    [95, "CPU", "95", "CPU"],
  ])("value %s label %s", (value, label, shown, text) => {
    const { container } = render(<Gauge value={value} label={label} />);
    expect(container.querySelector(".cv-gauge-value")).toHaveTextContent(shown + "%");
    expect(screen.getByText(text)).toBeInTheDocument();
  });
});

test("hourly run bars fade others and explain the hovered bucket", () => {
  const hourly = Array.from({ length: 24 }, () => ({}));
  hourly[20] = { success: 4, failed: 2 };
  const { container } = render(<HourlyRunBars hourly={hourly} />);
  const cols = container.querySelectorAll<HTMLElement>(".cv-runbars-col");
  fireEvent.pointerEnter(cols[3]);
  expect(screen.queryByRole("tooltip")).toBeNull();
  fireEvent.pointerEnter(cols[20]);
  expect(screen.getByRole("tooltip")).toHaveTextContent("3 小时前成功4失败2");
  expect(cols[3].style.opacity).toBe("0.5");
  expect(cols[20].style.opacity).toBe("1");
  expect(cols[3].querySelector(".cv-runbars-base")).not.toBeNull();
});

describe("meters and badge", () => {
  test("usage meter announces 0…100 with the percent and keeps a sliver for small values", () => {
    render(<UsageMeter value={0.3} label="/ 使用率" />);
    const m = screen.getByRole("meter", { name: "/ 使用率" });
    expect(m).toHaveAttribute("aria-valuetext", "0.3%");
    expect((m.firstChild as HTMLElement).style.minWidth).toBe("2px");
  });

  test("tiny meter prefers its own text and hides the bar without a value", () => {
    const { rerender } = render(<TinyMeter name="内存" value={42.5} text="812 MB" />);
    expect(screen.getByTitle("内存 42.5%")).toHaveTextContent("内存812 MB");
    expect(screen.getByRole("meter")).toBeInTheDocument();
    rerender(<TinyMeter name="内存" value={undefined} />);
    expect(screen.getByTitle("内存 —")).toHaveTextContent("内存—");
    expect(screen.queryByRole("meter")).toBeNull();
  });

  test("change badge", () => {
    const { container, rerender } = render(<ChangeBadge value={5} previous={0} />);
    expect(container).toBeEmptyDOMElement();
    rerender(<ChangeBadge value={90} previous={100} invert />);
    expect(screen.getByTitle("与上一周期相比")).toHaveTextContent("▼ 10%");
    expect(screen.getByTitle("与上一周期相比")).toHaveClass("cv-change-good");
  });
});
