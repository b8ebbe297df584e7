import { QueryClient, QueryClientProvider, useQuery } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, describe, expect, test } from "vitest";
import { RequestError } from "../api/errors";
import { QueryNotice, StaleShown, staleText, type NoticeQuery } from "./queryNotice";

afterEach(cleanup);

describe("staleText", () => {
  test.each([
    ["local clock of the last good answer", new Date(2026, 0, 2, 9, 5, 40).getTime(), new RequestError("HTTP 500", 500), "数据可能已过期 · 最后更新 09:05 · HTTP 500"],
    ["no time known", 0, new Error("无法连接服务器：Failed to fetch"), "数据可能已过期 · 最后更新 — · 无法连接服务器：Failed to fetch"],
  ])("%s", (_n, at, error, want) => expect(staleText(at, error)).toBe(want));
});

describe("QueryNotice", () => {
  // Each answer is taken from the front of the list; an Error fails the request.
  function mount(answers: unknown[]) {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    function View() {
      const q = useQuery({ queryKey: ["x"], queryFn: async () => {
        const next = answers.length > 1 ? answers.shift() : answers[0];
        if (next instanceof Error) throw next;
        return next;
      } });
      return (
        <>
          <QueryNotice query={q} />
          <p>{q.data === undefined ? "没有数据" : "数据 " + String(q.data)}</p>
        </>
      );
    }
    render(
      <QueryClientProvider client={client}>
        <MemoryRouter initialEntries={["/"]}>
          <Routes>
            <Route path="/" element={<View />} />
            <Route path="/connect" element={<p>连接页</p>} />
          </Routes>
        </MemoryRouter>
      </QueryClientProvider>,
    );
    return client;
  }

  test("a failed refetch keeps the data under the stale line; 重试 with a good answer clears it", async () => {
    const client = mount(["一", new RequestError("HTTP 500", 500), "二"]);
    await screen.findByText("数据 一");
    expect(screen.queryByRole("status")).toBeNull();
    await client.refetchQueries({ queryKey: ["x"] });
    const line = await screen.findByRole("status");
    expect(line).toHaveTextContent(/^数据可能已过期 · 最后更新 \d\d:\d\d · HTTP 500 重试$/);
    expect(screen.getByText("数据 一")).toBeInTheDocument();
    expect(screen.queryByRole("link", { name: "切换连接" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "重试" }));
    await screen.findByText("数据 二");
    await waitFor(() => expect(screen.queryByRole("status")).toBeNull());
  });

  test("a failure with nothing shown offers 重试 and 切换连接", async () => {
    mount([new RequestError("HTTP 502", 502), "好了"]);
    const line = await screen.findByRole("alert");
    expect(line).toHaveTextContent("HTTP 502");
    expect(screen.queryByText(/数据可能已过期/)).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "重试" }));
    await screen.findByText("数据 好了");
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });

  test("切换连接 leads to the connect screen", async () => {
    mount([new RequestError("HTTP 401", 401)]);
    await userEvent.click(await screen.findByRole("link", { name: "切换连接" }));
    await screen.findByText("连接页");
  });
});

describe("inside a view that already says its data is old", () => {
  const failed = (data: unknown): NoticeQuery => ({ data, error: new RequestError("HTTP 500", 500), isError: true, isFetching: false, dataUpdatedAt: 1, refetch: () => {} });
  test.each([
    ["an inner stale line is left out", ["旧"], null],
    ["an inner failure with nothing to show still stands in place", undefined, "alert"],
  ])("%s", (_n, data, role) => {
    render(
      <QueryClientProvider client={new QueryClient()}>
        <MemoryRouter>
          <StaleShown.Provider value={true}>
            <QueryNotice query={failed(data)} />
          </StaleShown.Provider>
        </MemoryRouter>
      </QueryClientProvider>,
    );
    expect(screen.queryByRole("status")).toBeNull();
    if (role) expect(screen.getByRole(role)).toHaveTextContent("HTTP 500");
    else expect(screen.queryByRole("alert")).toBeNull();
  });
});
