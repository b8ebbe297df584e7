import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { RequestError } from "../../foundation/api/errors";
import { MetricPicker, metricChoices, type MetricInput } from "./MetricPicker";

const answers = vi.hoisted(() => ({ metrics: (() => Promise.resolve([] as string[])) as () => Promise<unknown> }));

vi.mock("../../foundation/api/request", () => ({
  api: {
    get: (path: string) => {
      if (path === "/api/overview")
        return Promise.resolve({ projects: [{ project: { id: "prj_a", name: "灵犀写作" } }, { project: { id: "prj_b", name: "潮汐短链" } }] });
      if (path.startsWith("/api/metrics?project=")) return answers.metrics();
      return Promise.reject(new Error("unexpected " + path));
    },
  },
}));

afterEach(cleanup);

test.each([
  ["loading", "读取中…"],
  ["error", "读取失败"],
  ["ready", "选择采集指标"],
] as const)("first entry while %s reads %s", (state, head) => {
  expect(metricChoices("", [], state).head).toBe(head);
});

test("the current metric comes first and names appear once", () => {
  expect(metricChoices("a.y", ["a.x", "a.y", "a.x"], "ready").names).toEqual(["a.y", "a.x"]);
});

describe("picker", () => {
  function Harness({ initial, onRemove = () => {} }: { initial: MetricInput; onRemove?: () => void }) {
    const [value, setValue] = useState(initial);
    return (
      <>
        <MetricPicker value={value} onChange={setValue} onRemove={onRemove} />
        <output>{JSON.stringify(value)}</output>
      </>
    );
  }
  const mount = (initial: MetricInput, onRemove?: () => void) =>
    render(
      <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
        <Harness initial={initial} onRemove={onRemove} />
      </QueryClientProvider>,
    );

  test("lists the project's metrics; changing the project clears the metric", async () => {
    answers.metrics = () => Promise.resolve(["srv.hk1.cpu_pct", "srv.hk1.mem_pct"]);
    mount({ project: "prj_a", metric: "srv.hk1.mem_pct", label: "内存" });
    const metric = screen.getByLabelText("采集指标") as HTMLSelectElement;
    await waitFor(() => expect(metric.options).toHaveLength(3));
    expect([...metric.options].map((o) => o.text)).toEqual(["选择采集指标", "srv.hk1.mem_pct", "srv.hk1.cpu_pct"]);
    expect(await screen.findByRole("option", { name: "潮汐短链" })).toBeInTheDocument();

    fireEvent.change(screen.getByLabelText("指标所属项目"), { target: { value: "prj_b" } });
    expect(JSON.parse(screen.getByRole("status").textContent!)).toEqual({ project: "prj_b", metric: "", label: "内存" });
  });

  test("a failed metric list says so; remove calls back", async () => {
    answers.metrics = () => Promise.reject(new RequestError("HTTP 500", 500));
    const onRemove = vi.fn();
    mount({ project: "prj_a", metric: "", label: "" }, onRemove);
    await screen.findByRole("option", { name: "读取失败" });
    fireEvent.click(screen.getByRole("button", { name: "移除指标" }));
    expect(onRemove).toHaveBeenCalledOnce();
  });
});
