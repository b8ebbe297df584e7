import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { clearNotices, currentNotices } from "../../foundation/display/notices";
import { DisplayCodeFrame } from "./DisplayCodeFrame";
import { readSafeMode, resetSafeMode } from "./safeMode";

vi.mock("./loader", () => import("./loaderStandIn"));

afterEach(() => {
  cleanup();
  resetSafeMode();
  clearNotices();
});

const frameOf = (c: HTMLElement) => c.querySelector("iframe")!;
const payloadOf = (frame: HTMLIFrameElement) => {
  const doc = new DOMParser().parseFromString(frame.getAttribute("srcdoc")!, "text/html");
  return JSON.parse(doc.getElementById("payload")!.textContent!);
};
const fromFrame = (frame: HTMLIFrameElement, data: unknown, ports: MessagePort[] = []) =>
  act(() => {
    window.dispatchEvent(new MessageEvent("message", { data, origin: "null", source: frame.contentWindow, ports }));
  });

describe("display-code frame", () => {
  test("a widget's document carries its data; new data means a new document", () => {
    const { container, rerender } = render(<DisplayCodeFrame code="function Widget() {}" data={{ v: 1 }} title="甲" unit="次" height={90} />);
    const first = frameOf(container).getAttribute("srcdoc");
    expect(payloadOf(frameOf(container))).toMatchObject({ js: "function Widget() {}", failure: "", page: false, data: { v: 1 }, title: "甲", unit: "次", height: 90 });
    rerender(<DisplayCodeFrame code="function Widget() {}" data={{ v: 1 }} title="甲" unit="次" height={90} />);
    expect(frameOf(container).getAttribute("srcdoc")).toBe(first);
    const before = frameOf(container);
    rerender(<DisplayCodeFrame code="function Widget() {}" data={{ v: 2 }} title="甲" unit="次" height={90} />);
    expect(payloadOf(frameOf(container)).data).toEqual({ v: 2 });
    // A new element rather than a navigation of the old one, which would add a history entry.
    expect(frameOf(container)).not.toBe(before);
  });

  test("results go to the callback, cut to 300 characters", async () => {
    const onResult = vi.fn();
    const { container } = render(<DisplayCodeFrame code="x" data={{}} onResult={onResult} />);
    await fromFrame(frameOf(container), { type: "widget-result", error: "错".repeat(400) });
    await fromFrame(frameOf(container), { type: "widget-result", error: "" });
    expect(onResult.mock.calls.map((c) => c[0].length)).toEqual([300, 0]);
  });

  test("page mode: the data goes through the port, without a new document, and the port closes with the view", async () => {
    const { container, rerender, unmount } = render(<DisplayCodeFrame page code="x" data={{ n: 1 }} title="看板" />);
    const frame = frameOf(container);
    expect(frame.title).toBe("自定义看板");
    const doc = frame.getAttribute("srcdoc");
    expect(payloadOf(frame)).toMatchObject({ js: "x", page: true, data: {} });

    const channel = new MessageChannel();
    const got: unknown[] = [];
    channel.port2.onmessage = (e) => got.push(e.data);
    await fromFrame(frame, { type: "board-ready" }, [channel.port1]);
    rerender(<DisplayCodeFrame page code="x" data={{ n: 2 }} title="看板" />);
    expect(frameOf(container).getAttribute("srcdoc")).toBe(doc);
    await vi.waitFor(() => expect(got).toEqual([{ n: 1 }, { n: 2 }]));

    const close = vi.spyOn(channel.port1, "close");
    unmount();
    expect(close).toHaveBeenCalled();
    channel.port2.close();
  });
});

describe("safe mode", () => {
  test("the address flag turns it on once, leaves the address and shows one notice", () => {
    window.history.replaceState(null, "", "/overview?tab=1&safe-mode=1#w2");
    readSafeMode();
    readSafeMode();
    expect(window.location.pathname + window.location.search + window.location.hash).toBe("/overview?tab=1#w2");
    expect(currentNotices().map((n) => n.text)).toEqual(["页面曾失去响应，已暂停自定义组件"]);
    const { container } = render(<DisplayCodeFrame code="a" height={150} />);
    expect(container.querySelector("iframe")).toBeNull();
  });

  test("every frame waits at its own height; resuming one runs only that one", () => {
    resetSafeMode(true);
    const { container } = render(
      <>
        <DisplayCodeFrame code="function Widget() { return 1; }" title="甲" height={150} />
        <DisplayCodeFrame code="function Widget() { return 2; }" title="乙" />
      </>,
    );
    const paused = [...container.querySelectorAll<HTMLElement>(".cv-dcf-paused")];
    expect(paused.map((p) => [p.textContent, p.style.height])).toEqual([
      ["自定义组件已暂停：页面曾失去响应恢复运行", "150px"],
      ["自定义组件已暂停：页面曾失去响应恢复运行", "120px"],
    ]);
    fireEvent.click(screen.getAllByRole("button", { name: "恢复运行" })[0]);
    expect(payloadOf(frameOf(container)).title).toBe("甲");
    expect(container.querySelectorAll(".cv-dcf-paused").length).toBe(1);
  });
});
