import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { api } from "../../foundation/api/request";
import { fakeResizeObserver } from "../../foundation/display/charts/testWidth";
import type { WidgetRecord } from "../types";
import { UsagePanel } from "./UsagePanel";

vi.mock("../../foundation/api/request", async (original) => {
  const actual = await original<typeof import("../../foundation/api/request")>();
  return { ...actual, api: { get: vi.fn(), post: vi.fn(), patch: vi.fn(), delete: vi.fn() } };
});
const get = vi.mocked(api.get);

const FROM = Date.UTC(2026, 4, 21, 16, 0, 0) / 1000;
const H = 3600;

// Five projects; 灵犀 counts two sources, so it can unfold.
const sources = [
  { project: "p1", metric: "cdn.visits", label: "CDN 访问", values: [10, 20, 30] },
  { project: "p2", metric: "api.calls", label: "潮汐", values: [50, 5, 5] },
  { project: "p1", metric: "app.visits", label: "App 访问", values: [1, 2, 3] },
  { project: "p3", metric: "m", label: "三号", values: [1, 1, 1] },
  { project: "p4", metric: "m", label: "四号", values: [null, null, 2] },
  { project: "p5", metric: "m", label: "五号", values: [null, null, null] },
];

function widget(over: Partial<Record<string, unknown>> = {}, data: Record<string, unknown> = {}): WidgetRecord {
  return {
    id: "ov-usage",
    type: "chart",
    title: "项目访问趋势",
    config: { range: "24h", unit: "次", ...over },
    data: { from: FROM, to: FROM + 3 * H, breakdown: { from: FROM, to: FROM + 3 * H - 1, step: H, updatedAt: 0, sources }, series: [], ...data },
  };
}

const projects = [{ project: { id: "p1", name: "灵犀写作" } }];

function show(w: WidgetRecord) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <UsagePanel widget={w} projects={projects} />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

let ro: ReturnType<typeof fakeResizeObserver>;
beforeEach(() => {
  ro = fakeResizeObserver(800);
});
afterEach(() => {
  cleanup();
  ro.restore();
  vi.clearAllMocks();
});

const rankNames = () =>
  screen
    .getAllByRole("listitem")
    .filter((li) => li.classList.contains("cv-usage-rank-row"))
    .map((li) => li.querySelector(".cv-usage-rank-main .cv-usage-rank-name")?.textContent);

describe("usage panel", () => {
  test("plain bars: the ranking folds to three, unfolds a project's sources, follows a selected bucket", async () => {
    const user = userEvent.setup();
    show(widget());
    expect(screen.getByText("5 个项目 · 每小时")).toBeTruthy();
    // Totals 灵犀 66, 潮汐 60, 三号 3, 四号 2, 五号 none.
    expect(rankNames()).toEqual(["灵犀写作", "潮汐", "三号"]);
    await user.click(screen.getByRole("button", { name: "查看全部 5 个项目" }));
    expect(rankNames()).toEqual(["灵犀写作", "潮汐", "三号", "四号", "五号"]);
    expect(screen.getByRole("button", { name: "收起" })).toBeTruthy();

    // One source: the row opens the project; several: the row unfolds them.
    expect(screen.getByRole("link", { name: "打开 潮汐" }).getAttribute("href")).toBe("/projects/p2");
    const lingxi = screen.getByRole("button", { name: /灵犀写作/ });
    expect(lingxi.getAttribute("aria-expanded")).toBe("false");
    await user.click(lingxi);
    const detail = screen.getByRole("list", { name: "来源明细" });
    expect(within(detail).getAllByRole("link").map((a) => [a.textContent, a.getAttribute("href")])).toEqual([
      ["CDN 访问60 次45.8%", "/projects/p1"],
      ["App 访问6 次4.6%", "/projects/p1"],
    ]);

    // The first bucket: 潮汐 50, 灵犀 11, 三号 1, the empty ones last.
    await user.click(screen.getByRole("button", { name: /^05\/22 00:00 – 01:00，/ }));
    expect(screen.getByRole("button", { name: /取消时段筛选/ }).textContent).toContain("05/22 00:00 – 01:00");
    expect(document.querySelector(".cv-usage-total")?.textContent).toBe("62 次");
    expect(rankNames()).toEqual(["潮汐", "灵犀写作", "三号", "四号", "五号"]);
    expect(within(detail).getAllByRole("link").map((a) => a.textContent)).toEqual(["CDN 访问10 次16.1%", "App 访问1 次1.6%"]);
    // The last bucket ends after `to`: still open.
    expect(screen.getByRole("button", { name: /^05\/22 02:00 – 02:59 · 统计中，/ })).toBeTruthy();
  });

  test("another range: skeleton, then the failure with 重试, which asks again", async () => {
    const user = userEvent.setup();
    let answer: unknown[] = [];
    let release: () => void = () => {};
    get.mockImplementation(() => new Promise((resolve) => (release = () => resolve(answer))));
    show(widget());
    await user.click(screen.getByRole("button", { name: "7 天" }));
    expect(screen.getByRole("status", { name: "正在加载用量趋势" })).toBeTruthy();
    expect(get).toHaveBeenCalledWith("/api/boards/overview?range=7d", expect.anything(), expect.any(Function));
    release();
    await screen.findByText("用量加载失败");
    expect(screen.getByText("无法获取该时间段的用量")).toBeTruthy();

    answer = [{ id: "other" }, widget({}, { breakdown: { from: FROM, to: FROM + 86_400, step: 86_400, sources: [{ project: "p1", values: [7] }] } })];
    await user.click(screen.getByRole("button", { name: "重试" }));
    release();
    await screen.findByText("1 个项目 · 每天");
    expect(get).toHaveBeenCalledTimes(2);
    // Back to the widget's own range: its data again, nothing asked.
    await user.click(screen.getByRole("button", { name: "24h" }));
    expect(screen.getByText("5 个项目 · 每小时")).toBeTruthy();
    expect(get).toHaveBeenCalledTimes(2);
  });

  test("a refetched answer redraws what changed in it, however little, and keeps what did not", () => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const line = (v: number) => ({ project: "p1", metric: "cdn.visits", label: "p1", counter: "interval", points: [{ t: FROM + 60, v: 3 }, { t: FROM + H + 60, v }] });
    // Each answer is a new parse, as a refetch gives: equal parts are new objects too.
    const answer = (to: number, v: number, first: number) =>
      widget(
        { usageLayout: "projectOverlay" },
        { series: [line(v)], breakdown: { from: FROM, to, step: H, updatedAt: 0, sources: [{ ...sources[0], values: [first, 20, 30] }, ...sources.slice(1)] } },
      );
    const view = (w: WidgetRecord) => (
      <QueryClientProvider client={client}>
        <MemoryRouter>
          <UsagePanel widget={w} projects={projects} />
        </MemoryRouter>
      </QueryClientProvider>
    );
    const { rerender } = render(view(answer(FROM + 3 * H - 60, 4, 10)));
    const bucket = (name: RegExp) => screen.getByRole("button", { name });
    const path = () => document.querySelector(".cv-usage-line")?.getAttribute("d");
    expect(bucket(/^05\/22 02:00 – 02:59 · 统计中，/)).toBeTruthy();
    expect(bucket(/^05\/22 00:00 – 01:00，62 次$/)).toBeTruthy();
    const drawn = path();

    // The end moved on within its minute: the same chart.
    rerender(view(answer(FROM + 3 * H - 50, 4, 10)));
    expect(bucket(/^05\/22 00:00 – 01:00，62 次$/)).toBeTruthy();
    expect(path()).toBe(drawn);
    // The end moved past the last bucket's: that bucket is complete.
    rerender(view(answer(FROM + 3 * H, 4, 10)));
    expect(bucket(/^05\/22 02:00 – 03:00，/)).toBeTruthy();
    // One value of one bucket: its column and total; one point of a line: the line.
    rerender(view(answer(FROM + 3 * H, 4, 12)));
    expect(bucket(/^05\/22 00:00 – 01:00，64 次$/)).toBeTruthy();
    expect(path()).toBe(drawn);
    rerender(view(answer(FROM + 3 * H, 9, 12)));
    expect(path()).not.toBe(drawn);
  });

  test("the projects layout: a legend and a ranking both choose the project; Escape lets go", async () => {
    const user = userEvent.setup();
    const line = (project: string, v: number) => ({ project, metric: "m", label: project, counter: "interval", points: [{ t: FROM + 60, v }] });
    show(widget({ usageLayout: "projects" }, { usageCurve: "interval", series: [line("p1", 3), line("p2", 4)], breakdown: { from: FROM, to: FROM + 3 * H, step: H, updatedAt: 0, sources } }));
    expect(screen.getByText("分时曲线")).toBeTruthy();
    expect(screen.getByText("时段内新增用量")).toBeTruthy();
    const legend = screen.getByRole("group", { name: "选择项目联动查看趋势和排行，再次选择恢复全部" });
    expect(within(legend).getAllByRole("button").map((b) => [b.textContent, b.getAttribute("title")])).toEqual([
      ["灵犀写作", "选择 灵犀写作"],
      ["潮汐", "选择 潮汐"],
    ]);
    const rankButton = screen.getAllByRole("button", { name: /潮汐/ }).find((b) => b.classList.contains("cv-usage-rank-main"))!;
    await user.click(rankButton);
    expect(rankButton.getAttribute("aria-pressed")).toBe("true");
    expect(within(legend).getByRole("button", { name: "潮汐" }).getAttribute("title")).toBe("显示全部项目");
    await user.keyboard("{Escape}");
    await waitFor(() => expect(rankButton.getAttribute("aria-pressed")).toBe("false"));
    // Lines carry their ten-colour order: the first two series colours.
    expect(within(legend).getAllByRole("button").map((b) => (b.firstElementChild as HTMLElement).style.background)).toEqual(["var(--s1)", "var(--s2)"]);
  });
});
