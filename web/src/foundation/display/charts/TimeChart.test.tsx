import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { TimeChart } from "./TimeChart";
import { fakeResizeObserver } from "./testWidth";
import type { ChartSeries } from "./types";

let ro: ReturnType<typeof fakeResizeObserver>;
beforeEach(() => {
  ro = fakeResizeObserver(600);
});
afterEach(() => {
  cleanup();
  ro.restore();
});

const T = new Date(2024, 4, 3, 10, 0).getTime() / 1000;
const two: ChartSeries[] = [
  { label: "请求", points: [{ t: T, v: 1 }, { t: T + 600, v: 2 }, { t: T + 1200, v: 3 }] },
  { label: "错误", points: [{ t: T + 300, v: 7 }] },
];

const plot = (c: HTMLElement) => c.querySelector(".cv-tc-plot") as HTMLElement;
const tip = () => screen.queryByRole("tooltip");
/** Client x of a time in a 600 px chart with the default 45 px margin: the plot spans 45…591. */
const xOf = (t: number, t0 = T, t1 = T + 1200) => 45 + ((t - t0) / (t1 - t0)) * 546;

describe("messages", () => {
  test("no samples shows the waiting message; under 40 px nothing", () => {
    const { container } = render(<TimeChart series={[{ label: "a", points: [] }]} />);
    expect(screen.getByText("暂无数据 · 等待首次采集")).toBeInTheDocument();
    ro.resize(30);
    expect(screen.queryByText("暂无数据 · 等待首次采集")).toBeNull();
    expect(container.querySelector("svg")).toBeNull();
  });

  test("one sample per series draws a point and says the trend follows", () => {
    const { container } = render(<TimeChart series={[{ label: "a", points: [{ t: T, v: 4 }] }]} />);
    expect(screen.getByText("首个采样点 · 下次采集后显示趋势线")).toBeInTheDocument();
    expect(container.querySelectorAll("circle")).toHaveLength(1);
  });

  test("the legend shows with several series unless turned off", () => {
    const { rerender, container } = render(<TimeChart series={two} />);
    expect(container.querySelector(".cv-tc-legend")).toHaveTextContent("请求错误");
    rerender(<TimeChart series={two} showLegend={false} />);
    expect(container.querySelector(".cv-tc-legend")).toBeNull();
    rerender(<TimeChart series={two.slice(0, 1)} />);
    expect(container.querySelector(".cv-tc-legend")).toBeNull();
  });

  test("before its first measurement a chart holds its legend and the plot's room, for either width", () => {
    ro.restore();
    ro = fakeResizeObserver(0);
    const { container } = render(<TimeChart series={two} height={200} />);
    expect(container.querySelector(".cv-tc-legend")).toHaveTextContent("请求错误");
    const box = container.querySelector(".cv-tc") as HTMLElement;
    expect(box.querySelector(".cv-tc-blank")).not.toBeNull();
    expect([box.style.getPropertyValue("--cv-tc-high"), box.style.getPropertyValue("--cv-tc-low")]).toEqual(["200px", "148px"]);
    expect(container.querySelector("svg")).toBeNull();
    ro.resize(600);
    expect(container.querySelector(".cv-tc-blank")).toBeNull();
    expect(container.querySelector("svg")).toHaveAttribute("height", "200");
  });

  test("narrow charts are at most 148 px high", () => {
    const { container } = render(<TimeChart series={two} height={200} />);
    expect(container.querySelector("svg")).toHaveAttribute("height", "200");
    ro.resize(400);
    expect(container.querySelector("svg")).toHaveAttribute("height", "148");
  });
});

describe("hover", () => {
  test("shows each series at the nearest sample, and as of the hovered time with asOf", () => {
    const { container, rerender } = render(<TimeChart series={two} unit="次" />);
    fireEvent.pointerMove(plot(container), { pointerType: "mouse", clientX: xOf(T + 350) });
    // Without asOf only the first series' samples are snapped to.
    expect(tip()).toHaveTextContent("5/3 10:10");
    expect(tip()).toHaveTextContent("请求2 次");
    expect(tip()).toHaveTextContent("错误7 次");

    rerender(<TimeChart series={two} unit="次" asOf />);
    fireEvent.pointerMove(plot(container), { pointerType: "mouse", clientX: xOf(T + 350) });
    expect(tip()).toHaveTextContent("5/3 10:05");
    expect(tip()).toHaveTextContent("请求1 次");
    expect(tip()).toHaveTextContent("错误7 次");

    fireEvent.pointerMove(plot(container), { pointerType: "mouse", clientX: xOf(T + 100) });
    expect(tip()).toHaveTextContent("5/3 10:00");
    expect(tip()).toHaveTextContent("错误—");
  });

  test("a sample that is not a number reads — without the unit", () => {
    const odd: ChartSeries[] = [{ label: "请求", points: [{ t: T, v: 1 }, { t: T + 600, v: NaN }, { t: T + 1200, v: 3 }] }];
    const { container } = render(<TimeChart series={odd} unit="次" />);
    fireEvent.pointerMove(plot(container), { pointerType: "mouse", clientX: xOf(T + 600) });
    expect(tip()).toHaveTextContent(/请求—$/);
  });

  test("end dots give way to hover dots, and a mouse leaving clears", () => {
    const { container } = render(<TimeChart series={two} />);
    expect(container.querySelectorAll("circle[r='3.7']")).toHaveLength(2);
    fireEvent.pointerMove(plot(container), { pointerType: "mouse", clientX: xOf(T + 600) });
    expect(container.querySelectorAll("circle[r='3.7']")).toHaveLength(0);
    expect(container.querySelectorAll("circle[r='4']")).toHaveLength(2);
    fireEvent.pointerLeave(plot(container), { pointerType: "mouse" });
    expect(tip()).toBeNull();
  });

  test("arrow keys step through samples from the latest; Escape clears", () => {
    const { container } = render(<TimeChart series={two} />);
    fireEvent.keyDown(plot(container), { key: "ArrowRight" });
    expect(tip()).toHaveTextContent("5/3 10:20");
    fireEvent.keyDown(plot(container), { key: "ArrowLeft" });
    expect(tip()).toHaveTextContent("5/3 10:10");
    fireEvent.keyDown(plot(container), { key: "Escape" });
    expect(tip()).toBeNull();
  });

  test("a press elsewhere, losing focus, or a new width clears the hover", () => {
    const { container } = render(
      <>
        <TimeChart series={two} />
        <button>elsewhere</button>
      </>,
    );
    const move = () => fireEvent.pointerMove(plot(container), { pointerType: "mouse", clientX: xOf(T) });
    move();
    fireEvent.pointerDown(plot(container), { pointerType: "mouse" });
    expect(tip()).not.toBeNull();
    fireEvent.pointerDown(screen.getByText("elsewhere"));
    expect(tip()).toBeNull();
    move();
    fireEvent.blur(plot(container));
    expect(tip()).toBeNull();
    move();
    ro.resize(620);
    expect(tip()).toBeNull();
  });

  test("bars fade except at the hovered time; a bucket still open is marked", () => {
    const now = Math.floor(Date.now() / 1000 / 600) * 600;
    const bars: ChartSeries[] = [{ label: "量", points: [{ t: now - 1200, v: 2 }, { t: now - 600, v: 3 }, { t: now, v: 1 }] }];
    const { container } = render(<TimeChart series={bars} kind="bar" bucketMinutes={10} />);
    fireEvent.pointerMove(plot(container), { pointerType: "mouse", clientX: 591 });
    const opacities = [...container.querySelectorAll("rect")].map((r) => r.getAttribute("opacity"));
    expect(opacities).toEqual(["0.5", "0.5", "0.94"]);
    expect(tip()).toHaveTextContent("· 统计中");
  });
});

describe("touch", () => {
  const touch = { pointerType: "touch" };

  test("a tap selects on release and stays after the finger leaves", () => {
    const { container } = render(<TimeChart series={two} />);
    const p = plot(container);
    fireEvent.pointerDown(p, { ...touch, clientX: xOf(T + 1200), clientY: 50 });
    expect(tip()).toBeNull();
    fireEvent.pointerUp(p, { ...touch, clientX: xOf(T + 1200), clientY: 50 });
    expect(tip()).toHaveTextContent("请求3");
    fireEvent.pointerLeave(p, touch);
    expect(tip()).not.toBeNull();
  });

  test("vertical or tiny moves are left to scrolling; sideways drags scrub", () => {
    const { container } = render(<TimeChart series={two} />);
    const p = plot(container);
    fireEvent.pointerDown(p, { ...touch, clientX: 300, clientY: 50 });
    fireEvent.pointerMove(p, { ...touch, clientX: 303, clientY: 50 });
    expect(tip()).toBeNull();
    fireEvent.pointerMove(p, { ...touch, clientX: 306, clientY: 80 });
    fireEvent.pointerMove(p, { ...touch, clientX: 400, clientY: 82 });
    fireEvent.pointerUp(p, { ...touch, clientX: 400, clientY: 82 });
    expect(tip()).toBeNull();

    fireEvent.pointerDown(p, { ...touch, clientX: xOf(T), clientY: 50 });
    fireEvent.pointerMove(p, { ...touch, clientX: xOf(T + 600), clientY: 52 });
    expect(tip()).toHaveTextContent("请求2");
  });
});
