// Test helpers: a fake Panel server behind fetch and a page rendered with the shared cache.
import type { ReactElement } from "react";
import { render } from "@testing-library/react";
import { QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, Route, Routes } from "react-router";
import { vi } from "vitest";
import { queryClient } from "../foundation/api/request";
import { saveConnection, setActive } from "../foundation/connections/store";
import { clearNotices, Notices } from "../foundation/display/notices";

export type Call = { method: string; path: string; body: unknown };
export type Answer = unknown | { status: number; body: unknown };
type Handler = (call: Call) => Answer | Promise<Answer>;

const isStatusAnswer = (a: unknown): a is { status: number; body: unknown } =>
  !!a && typeof a === "object" && typeof (a as { status?: unknown }).status === "number" && "body" in (a as object);

/** Answers requests by "METHOD /path" (query included, or without it as a fallback); records every call. */
export function fakeServer(routes: Record<string, Handler | Answer>) {
  const conn = saveConnection({ name: "测试", url: "http://127.0.0.1:9", token: "cv_test" });
  setActive(conn.id);
  const calls: Call[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init?: RequestInit) => {
      const u = new URL(url);
      const method = init?.method ?? "GET";
      const call = { method, path: u.pathname + u.search, body: init?.body ? JSON.parse(String(init.body)) : undefined };
      calls.push(call);
      const route = routes[method + " " + call.path] ?? routes[method + " " + u.pathname];
      if (route === undefined) return new Response(JSON.stringify({ error: "未找到" }), { status: 404 });
      const answer = typeof route === "function" ? await (route as Handler)(call) : route;
      const { status, body } = isStatusAnswer(answer) ? answer : { status: 200, body: answer };
      return new Response(body === undefined ? "" : JSON.stringify(body), { status });
    }),
  );
  return { calls, sent: (method: string, path: string) => calls.filter((c) => c.method === method && c.path === path) };
}

export function resetTestWorld() {
  queryClient.clear();
  clearNotices();
  localStorage.clear();
  sessionStorage.clear();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
}

/** Renders `ui` at `path` (matched against `pattern`) inside the shared query cache. */
export function renderAt(ui: ReactElement, path = "/", pattern = "*") {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route path={pattern} element={ui} />
        </Routes>
      </MemoryRouter>
      <Notices />
    </QueryClientProvider>,
  );
}
