import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState, type ReactNode } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { api, request } from "../foundation/api/request";
import { RequestError } from "../foundation/api/errors";
import { currentNotices, dismissNotice } from "../foundation/display/notices";
import { NewProjectControls } from "./NewProject";
import { OverviewBody } from "./OverviewView";
import { ProjectHeader } from "./project/Header";
import { MemoryTab } from "./project/MemoryTab";
import type { Overview, ProjectDetail } from "./types";
import { fakeResizeObserver } from "../foundation/display/charts/testWidth";

vi.mock("../foundation/api/request", async (original) => {
  const actual = await original<typeof import("../foundation/api/request")>();
  return {
    ...actual,
    request: vi.fn(() => new Promise(() => {})),
    api: { get: vi.fn(), post: vi.fn(), patch: vi.fn(), delete: vi.fn() },
  };
});

const post = vi.mocked(api.post);
const patch = vi.mocked(api.patch);

function Where() {
  const l = useLocation();
  return <output data-testid="where">{l.pathname}</output>;
}

function wrap(ui: ReactNode, path = "/") {
  const client = new QueryClient();
  return render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route path="*" element={<>{ui}<Where /></>} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const notices = () => currentNotices().map((n) => `${n.kind}:${n.text}`);

beforeEach(() => {
  vi.mocked(request).mockImplementation(() => new Promise(() => {}));
});
afterEach(() => {
  cleanup();
  for (const n of currentNotices()) dismissNotice(n.id);
  vi.clearAllMocks();
});

describe("new project", () => {
  test("sends the name as typed and opens the new project", async () => {
    post.mockResolvedValue({ id: "prj_9" });
    wrap(<NewProjectControls />, "/projects");
    await userEvent.click(screen.getByRole("button", { name: "新建项目" }));
    const name = screen.getByPlaceholderText("例如 灵犀写作");
    await waitFor(() => expect(name).toHaveFocus());
    await userEvent.type(name, "  灯塔 {Enter}");
    expect(post).toHaveBeenCalledWith("/api/projects", { name: "  灯塔 ", description: "" }, expect.any(Function));
    await waitFor(() => expect(screen.getByTestId("where")).toHaveTextContent("/projects/prj_9"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test("a failure keeps the dialog and its input and shows an error notice", async () => {
    post.mockRejectedValue(new RequestError("项目名已存在", 409));
    wrap(<NewProjectControls />, "/projects");
    await userEvent.click(screen.getByRole("button", { name: "新建项目" }));
    await userEvent.type(screen.getByPlaceholderText("例如 灵犀写作"), "灵犀写作");
    await userEvent.click(screen.getByRole("button", { name: "创建" }));
    await waitFor(() => expect(notices()).toEqual(["error:项目名已存在"]));
    expect(screen.getByPlaceholderText("例如 灵犀写作")).toHaveValue("灵犀写作");
    expect(screen.getByTestId("where")).toHaveTextContent("/projects");
  });

  test("spaces only: nothing is sent, not even by Enter", async () => {
    wrap(<NewProjectControls compact />);
    await userEvent.click(screen.getByRole("button", { name: "新建项目" }));
    await userEvent.type(screen.getByPlaceholderText("例如 灵犀写作"), "   {Enter}");
    expect(screen.getByRole("button", { name: "创建" })).toBeDisabled();
    expect(post).not.toHaveBeenCalled();
  });
});

describe("rename", () => {
  test("a failure shows its message and still closes the dialog", async () => {
    patch.mockRejectedValue(new RequestError("无权修改", 403));
    wrap(<ProjectHeader project={{ id: "prj_a", name: "灵犀写作", description: "写作" }} status="ok" range="24h" onAgent={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "更多" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "编辑名称" }));
    await userEvent.clear(screen.getByLabelText("项目名"));
    await userEvent.type(screen.getByLabelText("项目名"), "新名");
    await userEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(patch).toHaveBeenCalledWith("/api/projects/prj_a", { name: "新名", description: "写作" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(notices()).toEqual(["error:无权修改"]);
  });

  test("the menu closes when the pointer leaves it", async () => {
    wrap(<ProjectHeader project={{ id: "prj_a", name: "A" }} status="ok" range="24h" onAgent={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "更多" }));
    expect(screen.getByRole("menu")).toBeInTheDocument();
    await userEvent.unhover(screen.getByRole("menu"));
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

describe("memory", () => {
  const detail = (memory: string): ProjectDetail => ({ summary: { project: { id: "prj_a", name: "A", memory, memorySources: [] } }, actions: [] });

  test("embedded HTML shows as text; a split source comment stays visible", () => {
    const { container } = wrap(<MemoryTab detail={detail("<!-- source: a.md -->\n# 手册\n\n<img src=x onerror=alert(1)>\n\n<!-- source: b\n-->")} onAgent={() => {}} />);
    expect(container.querySelector(".cv-md img")).toBeNull();
    expect(screen.getByRole("heading", { name: "手册" })).toBeInTheDocument();
    expect(container.querySelector(".cv-md")!.textContent).toContain("<img src=x onerror=alert(1)>");
    expect(container.querySelector(".cv-md")!.textContent).toContain("<!-- source: b");
    expect(container.querySelector(".cv-md")!.textContent).not.toContain("a.md");
  });

  test("empty memory offers the import through the agent", async () => {
    const onAgent = vi.fn();
    wrap(<MemoryTab detail={detail("")} onAgent={onAgent} />);
    await userEvent.click(screen.getByRole("button", { name: "让 Agent 导入项目文档" }));
    expect(onAgent).toHaveBeenCalled();
    expect(screen.getByText(/Agent 会把记忆中的规则落实为带前置条件的动作/)).toBeInTheDocument();
  });

  test("save sends the whole text; a failure keeps edit mode, success leaves it", async () => {
    patch.mockRejectedValueOnce(new RequestError("HTTP 502", 502)).mockResolvedValueOnce({ ok: true });
    wrap(<MemoryTab detail={detail("<!-- source: a.md -->\n旧")} onAgent={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "编辑" }));
    const box = screen.getByRole("textbox", { name: "项目记忆" });
    expect(box).toHaveValue("<!-- source: a.md -->\n旧");
    await userEvent.type(box, "新");
    await userEvent.click(screen.getByRole("button", { name: "保存" }));
    await waitFor(() => expect(notices()).toEqual(["error:HTTP 502"]));
    expect(screen.getByRole("textbox", { name: "项目记忆" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(patch).toHaveBeenLastCalledWith("/api/projects/prj_a", { memory: "<!-- source: a.md -->\n旧新" });
    await waitFor(() => expect(screen.queryByRole("textbox")).toBeNull());
    expect(notices()).toContain("info:项目记忆已保存");
  });
});

describe("overview body", () => {
  const at = (s: number) => new Date(Date.now() - s * 1000).toISOString();

  test("without a chart widget or projects: the activity histogram, the agent link and the empty feeds' texts", () => {
    const overview: Overview = {
      kpi: { projects: 0 },
      projects: [],
      board: [{ id: "s", type: "stat", title: "访问", data: { value: 3 } }],
      activity: Array.from({ length: 8 }, (_, i) => ({ id: "a" + i, kind: i % 2 ? "task" : "x", text: "事件 " + i, at: at(600 + i) })),
      alerts: [],
    };
    act(() => void wrap(<OverviewBody overview={overview} nowSec={Math.floor(Date.now() / 1000)} />));
    expect(screen.getByRole("heading", { name: "近期动态分布" })).toBeInTheDocument();
    expect(screen.getByText("按最近 8 条动态统计")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "还没有项目，打开 Agent 开始接入" })).toHaveAttribute("href", "/agent");
    expect(screen.getByText("暂无未恢复的告警")).toBeInTheDocument();
    expect(screen.getAllByTitle(/^事件 \d$/)).toHaveLength(6);
    // The stat is not the main chart, so it stands in the widget grid.
    expect(screen.getByRole("heading", { name: "访问" })).toBeInTheDocument();
    expect(screen.getByRole("group", { name: "时间范围" })).toBeInTheDocument();
  });

  test("a lane shows a refetched value at once, and its relative time moves on without a refetch", () => {
    vi.useFakeTimers();
    try {
      const project = { id: "p1", name: "商城" };
      const lane = (value: number): Overview => ({
        kpi: { projects: 1 },
        projects: [
          {
            project,
            status: "ok",
            pinnedData: [{ id: "w1", type: "stat", title: "订单", data: { value, at: Math.floor(Date.now() / 1000) } }],
            lastActivity: { id: "a1", projectId: "p1", kind: "task", text: "部署完成", at: at(10) },
          },
        ],
        board: [],
        activity: [],
        alerts: [],
      });
      let show: (o: Overview) => void = () => {};
      function Body() {
        const [o, setO] = useState(() => lane(3));
        show = setO;
        return <OverviewBody overview={o} nowSec={Math.floor(Date.now() / 1000)} />;
      }
      const view = wrap(<Body />);
      const tile = () => view.container.querySelector(".cv-lane .cv-tile-value")?.textContent;
      const last = () => view.container.querySelector(".cv-lane-last")?.textContent;
      expect(tile()).toBe("3");
      expect(last()).toBe("刚刚 · 部署完成");
      act(() => vi.advanceTimersByTime(90_000));
      expect(last()).toBe("2 分钟前 · 部署完成");
      act(() => show(lane(4)));
      expect(tile()).toBe("4");
    } finally {
      vi.useRealTimers();
    }
  });

  test("a main chart whose series carry their own kinds draws them so, in the activity chart", () => {
    const rz = fakeResizeObserver(800);
    try {
      const now = Math.floor(Date.now() / 1000);
      const pts = [3, 2, 1].map((k, i) => ({ t: now - k * 3600, v: i + 1 }));
      const overview: Overview = {
        kpi: { projects: 0 },
        projects: [],
        board: [
          {
            id: "c",
            type: "chart",
            title: "成本与流量",
            config: { unit: "元", series: [{ metric: "cost", kind: "bar" }, { metric: "traffic" }] },
            data: { from: now - 4 * 3600, to: now, breakdown: { step: 3600 }, series: [{ metric: "cost", label: "成本", points: pts }, { metric: "traffic", label: "流量", points: pts }] },
          },
        ],
        activity: [],
        alerts: [],
      };
      const { container } = wrap(<OverviewBody overview={overview} nowSec={now} />);
      expect(screen.getByRole("heading", { name: "成本与流量" })).toBeInTheDocument();
      const chart = container.querySelector(".cv-ov-main .cv-tc svg")!;
      expect(chart.querySelectorAll("rect")).toHaveLength(3);
      // The other series keeps the chart's default kind: a line with its area.
      expect(chart.querySelectorAll("path.cv-tc-line")).toHaveLength(1);
    } finally {
      rz.restore();
    }
  });
});
