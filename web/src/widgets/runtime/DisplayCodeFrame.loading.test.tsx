import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import type { Runtime } from "./loader";
import { DisplayCodeFrame } from "./DisplayCodeFrame";

// A loader whose runtime arrives (or fails) when the test says so.
const loader = vi.hoisted(() => ({
  runtime: null as Runtime | null,
  pending: null as Promise<Runtime> | null,
  asked: 0,
  arrive: (_: Runtime) => {},
  fail: (_: Error) => {},
}));
vi.mock("./loader", () => ({
  loadRuntime: () =>
    (loader.pending ??= new Promise<Runtime>((resolve, reject) => {
      loader.asked++;
      loader.arrive = (r) => ((loader.runtime = r), resolve(r));
      loader.fail = (err) => ((loader.pending = null), reject(err));
    })),
  loadedRuntime: () => loader.runtime,
}));

const RUNTIME: Runtime = { script: "", css: "", prepare: (code) => ({ ok: true, js: code }) };

afterEach(() => {
  cleanup();
  Object.assign(loader, { runtime: null, pending: null, asked: 0 });
});

test("frames wait at their height while the runtime loads, then every one of them starts", async () => {
  const { container } = render(
    <>
      <DisplayCodeFrame code="function Widget() { return 1; }" height={150} />
      <DisplayCodeFrame code="function Widget() { return 2; }" />
    </>,
  );
  const waiting = screen.getAllByRole("status", { name: "正在加载组件" });
  expect(waiting.map((w) => w.style.height)).toEqual(["150px", "120px"]);
  expect(loader.asked).toBe(1);
  await act(async () => loader.arrive(RUNTIME));
  await waitFor(() => expect(container.querySelectorAll("iframe").length).toBe(2));
  expect(screen.queryByRole("status", { name: "正在加载组件" })).toBeNull();
});

test("a failed load is shown and reported by each frame; a frame shown later asks again", async () => {
  const results: string[] = [];
  render(
    <>
      <DisplayCodeFrame code="a" onResult={(e) => results.push(e)} />
      <DisplayCodeFrame code="b" onResult={(e) => results.push(e)} />
    </>,
  );
  await act(async () => loader.fail(new Error("网络中断")));
  await waitFor(() => expect(screen.getAllByRole("alert").map((a) => a.textContent)).toEqual(["组件运行环境加载失败：网络中断", "组件运行环境加载失败：网络中断"]));
  expect(results).toEqual(["组件运行环境加载失败：网络中断", "组件运行环境加载失败：网络中断"]);

  cleanup();
  const { container } = render(<DisplayCodeFrame code="c" />);
  expect(loader.asked).toBe(2);
  await act(async () => loader.arrive(RUNTIME));
  await waitFor(() => expect(container.querySelector("iframe")).not.toBeNull());
});
