import { act } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { mountCustomWidgets, mountPlainWidgets } from "./bench";

vi.mock("./loader", () => import("./loaderStandIn"));

afterEach(() => {
  document.body.innerHTML = "";
});

test("the custom-widget hook resolves once every frame has reported, counting each frame once", async () => {
  const box = document.body.appendChild(document.createElement("div"));
  let settled = false;
  const run = mountCustomWidgets(box, 12).then((r) => ((settled = true), r));
  await vi.waitFor(() => expect(box.querySelectorAll("iframe").length).toBe(12));
  const frames = [...box.querySelectorAll("iframe")];
  const report = (f: HTMLIFrameElement, error: string) =>
    act(() => {
      window.dispatchEvent(new MessageEvent("message", { data: { type: "widget-result", error }, origin: "null", source: f.contentWindow }));
    });
  for (const f of frames.slice(0, 11)) await report(f, "");
  await report(frames[0], "");
  expect(settled).toBe(false);
  await report(frames[11], "组件运行出错：x");
  const result = await run;
  expect([result.widgets, result.errors]).toEqual([12, ["组件运行出错：x"]]);
  act(() => result.unmount());
});

test("the plain baseline draws the same count", async () => {
  const box = document.body.appendChild(document.createElement("div"));
  const r = await mountPlainWidgets(box, 12);
  expect(box.querySelectorAll("strong").length).toBe(12);
  act(() => r.unmount());
});
