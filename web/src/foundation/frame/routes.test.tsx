import { lazy, useEffect, type ComponentType } from "react";
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, useLocation, useNavigate } from "react-router";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { DEMO_CONNECTION, enterConnection, saveConnection, setActive } from "../connections/store";
import { AppRoutes, connectScreenFirst, preloadConnectScreen } from "./routes";
import type { FrameViews } from "./views";

const fake = vi.hoisted(() => ({
  connected: true,
  overview: { kpi: { openAlerts: 4 } } as unknown,
  firing: 2,
  project: { summary: { project: { name: "灵犀写作" } } } as unknown,
  calls: [] as string[],
  mounts: 0,
}));

vi.mock("../api/live", () => ({ useLiveStream: () => ({ connected: fake.connected }) }));
vi.mock("../api/queries", () => ({
  overviewQuery: () => ({
    queryKey: ["overview"],
    queryFn: async () => (fake.calls.push("overview"), fake.overview),
  }),
  firingCountQuery: () => ({
    queryKey: ["alerts", "firing", "count"],
    queryFn: async () => (fake.calls.push("firing"), fake.firing),
  }),
  projectQuery: (id: string, range: string) => ({
    queryKey: ["project", id, range],
    queryFn: async () => (fake.calls.push(`project ${id} ${range}`), fake.project),
  }),
}));

function stub(name: string): ComponentType {
  return () => <div data-testid="view">{name}</div>;
}

function Overview() {
  useEffect(() => {
    fake.mounts++;
  }, []);
  return <div data-testid="view">overview</div>;
}

function Boom(): never {
  throw new Error("视图崩溃");
}

const views: FrameViews = {
  overview: Overview,
  health: stub("health"),
  projects: stub("projects"),
  project: stub("project"),
  boards: stub("boards"),
  servers: stub("servers"),
  server: stub("server"),
  alerts: stub("alerts"),
  agent: stub("agent"),
  externalAgent: stub("external"),
  settings: lazy(() => new Promise<{ default: ComponentType }>(() => {})),
  publicStatus: stub("public"),
  agentDrawer: ({ projectId, projectName, onClose }) => (
    <div>
      drawer {projectId ?? "global"} {projectName ?? ""}
      <button type="button" onClick={onClose}>
        关闭
      </button>
    </div>
  ),
  newProjectButton: () => <button type="button">新建项目</button>,
};

let navigateTo: (to: string) => void = () => {};
function Where() {
  const loc = useLocation();
  navigateTo = useNavigate();
  return <output data-testid="where">{loc.pathname + loc.search}</output>;
}

function show(path: string, v: FrameViews = views) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const shown = render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={[path]}>
        <AppRoutes views={v} />
        <Where />
      </MemoryRouter>
    </QueryClientProvider>,
  );
  return { ...shown, client };
}

const where = () => screen.getByTestId("where").textContent;
const view = () => screen.getByTestId("view").textContent;
const go = (to: string) => act(() => navigateTo(to));

function useServer(name = "香港运维机") {
  const c = saveConnection({ name, url: "http://127.0.0.1:7241", token: "cv_k" });
  setActive(c.id);
  return c;
}

beforeEach(() => {
  localStorage.clear();
  fake.calls = [];
  fake.mounts = 0;
  fake.connected = true;
});
afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute("data-theme");
});

describe("routes", () => {
  test("without a connection a project path becomes /connect", async () => {
    show("/projects/prj_1");
    await waitFor(() => expect(where()).toBe("/connect"));
    // The connect screen loads on demand; a busy machine may take a while to bring it.
    expect(await screen.findByRole("heading", { name: "连接你的 Corvane" }, { timeout: 10_000 })).toBeInTheDocument();
  });

  test.each([
    ["/connect", "none", true],
    ["/connect", "server", true],
    ["/", "none", true],
    ["/projects/prj_1", "expired", true],
    ["/", "server", false],
    ["/", "demo", false],
    ["/status", "none", false],
  ])("the first screen at %s with %s connection is the connect screen: %s", (path, active, first) => {
    if (active === "server") useServer();
    if (active === "demo") setActive(DEMO_CONNECTION.id);
    if (active === "expired") setActive(saveConnection({ name: "旧", url: "http://127.0.0.1:1", token: "t", expiresAt: 1 }).id);
    expect(connectScreenFirst(path)).toBe(first);
  });

  test("a connect screen fetched ahead shows in the first render, without a blank step", async () => {
    await preloadConnectScreen();
    show("/connect");
    expect(screen.getByRole("heading", { name: "连接你的 Corvane" })).toBeInTheDocument();
  });

  test.each(["/status", "/status/"])("%s works without a connection and outside the frame", (path) => {
    show(path);
    expect(view()).toBe("public");
    expect(where()).toBe(path);
    expect(screen.queryByRole("navigation", { name: "主导航" })).toBeNull();
  });

  test("with a connection an unknown path becomes /", async () => {
    useServer();
    show("/no/such/place");
    await waitFor(() => expect(where()).toBe("/"));
    expect(view()).toBe("overview");
  });

  test("an expired connection counts as none", async () => {
    const c = saveConnection({ name: "旧", url: "http://127.0.0.1:1", token: "t", expiresAt: 1 });
    setActive(c.id);
    show("/");
    await waitFor(() => expect(where()).toBe("/connect"));
  });

  test("project routes with and without a tab reach the project view", () => {
    useServer();
    show("/projects/prj_1/tasks");
    expect(view()).toBe("project");
    go("/projects/prj_1");
    expect(view()).toBe("project");
    go("/servers/srv_1");
    expect(view()).toBe("server");
  });

  test("/health shows the view alone, without rail, top bar or tab bar", () => {
    useServer();
    show("/health");
    expect(view()).toBe("health");
    expect(screen.queryByRole("navigation")).toBeNull();
    expect(screen.queryByRole("button", { name: "刷新数据" })).toBeNull();
    expect(fake.calls).toEqual([]);
  });

  test("on-demand screens show the settings skeleton while they load", () => {
    useServer();
    show("/settings");
    expect(screen.getByLabelText("正在加载设置")).toHaveAttribute("aria-busy", "true");
  });

  test("a crashing view is caught inside the frame; another route clears it", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    useServer();
    show("/alerts", { ...views, alerts: Boom });
    expect(screen.getByRole("button", { name: "重新加载" })).toBeInTheDocument();
    expect(screen.getByText("视图崩溃")).toBeInTheDocument();
    expect(screen.getAllByRole("navigation", { name: "主导航" }).length).toBeGreaterThan(0);
    go("/projects");
    expect(view()).toBe("projects");
    vi.mocked(console.error).mockRestore();
  });

  test("the frame is rebuilt when the active connection changes", async () => {
    useServer();
    show("/");
    expect(fake.mounts).toBe(1);
    act(() => enterConnection(DEMO_CONNECTION.id, navigateTo));
    await waitFor(() => expect(screen.getByText("演示模式")).toBeInTheDocument());
    expect(fake.mounts).toBe(2);
  });
});

describe("frame", () => {
  const rail = () => screen.getAllByRole("navigation", { name: "主导航" })[0];
  const badge = () => rail().querySelector(".cv-nav-badge")?.textContent ?? null;

  test("rail: logo, entries, 设置 at the bottom, active entry below its path", async () => {
    useServer();
    show("/projects/prj_1");
    const links = within(rail()).getAllByRole("link");
    expect(links[0]).toHaveAttribute("title", "Corvane");
    expect(links.slice(1).map((l) => l.textContent?.replace(/\d+$/, ""))).toEqual([
      "总控台",
      "项目",
      "服务器",
      "看板",
      "告警",
      "Agent",
      "外置 Agent",
      "设置",
    ]);
    expect(within(rail()).getByRole("link", { name: "项目" })).toHaveAttribute("aria-current", "page");
    expect(within(rail()).getByRole("link", { name: "总控台" })).not.toHaveAttribute("aria-current");
    const tabbar = screen.getAllByRole("navigation", { name: "主导航" })[1];
    expect(within(tabbar).queryByRole("link", { name: "设置" })).toBeNull();
  });

  test("badge: the overview's open alerts off project routes, the firing count on them", async () => {
    useServer();
    show("/");
    await waitFor(() => expect(badge()).toBe("4"));
    expect(fake.calls).toEqual(["overview"]);

    fake.calls = [];
    go("/projects/prj_1?range=7d");
    await waitFor(() => expect(badge()).toBe("2"));
    expect(fake.calls.sort()).toEqual(["firing", "project prj_1 7d"]);
  });

  test("badge follows the open alerts of a refetched overview", async () => {
    useServer();
    const { client } = show("/");
    await waitFor(() => expect(badge()).toBe("4"));
    fake.overview = { kpi: { openAlerts: 7, projects: 3 } };
    await act(() => client.invalidateQueries({ queryKey: ["overview"] }));
    await waitFor(() => expect(badge()).toBe("7"));
    fake.overview = { kpi: { openAlerts: 4 } };
  });

  test("badge hidden at 0", async () => {
    fake.overview = { kpi: { openAlerts: 0 } };
    useServer();
    show("/");
    await waitFor(() => expect(fake.calls).toContain("overview"));
    expect(badge()).toBeNull();
    fake.overview = { kpi: { openAlerts: 4 } };
  });

  test("project query takes an unknown range as 24h", async () => {
    useServer();
    show("/projects/prj_1?range=2h");
    await waitFor(() => expect(fake.calls).toContain("project prj_1 24h"));
  });

  test.each([
    ["demo", true, "演示模式", "演示数据不保存，点击切换连接", "ok"],
    ["server", true, "香港运维机", "http://127.0.0.1:7241", "ok"],
    ["server", false, "正在重连", "http://127.0.0.1:7241", "warn"],
  ])("indicator for a %s connection, stream up %s: %s", (kind, up, text, title, level) => {
    fake.connected = up;
    if (kind === "demo") setActive("demo");
    else useServer();
    show("/alerts");
    const indicator = screen.getByRole("button", { name: text });
    expect(indicator).toHaveAttribute("aria-haspopup", "menu");
    expect(indicator).toHaveAttribute("title", title);
    expect(indicator).toHaveAttribute("data-level", level);
  });

  test("a server without a name shows 已连接", () => {
    useServer("");
    show("/alerts");
    expect(screen.getByRole("button", { name: "已连接" })).toBeInTheDocument();
  });

  test("new-project button only on /", () => {
    useServer();
    show("/");
    expect(screen.getByRole("button", { name: "新建项目" })).toBeInTheDocument();
    go("/projects");
    expect(screen.queryByRole("button", { name: "新建项目" })).toBeNull();
  });

  test("agent drawer: 快速提问 on a loaded project, closes on layer press and on route change", async () => {
    useServer();
    show("/projects/prj_1");
    const button = await screen.findByRole("button", { name: "快速提问" });
    await userEvent.click(button);
    const drawer = screen.getByRole("dialog", { name: "Agent" });
    expect(drawer).toHaveTextContent("drawer prj_1 灵犀写作");

    await userEvent.click(document.querySelector(".cv-drawer-layer")!);
    expect(screen.queryByRole("dialog", { name: "Agent" })).toBeNull();

    await userEvent.click(screen.getByRole("button", { name: "快速提问" }));
    go("/alerts");
    expect(screen.queryByRole("dialog", { name: "Agent" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Agent" }));
    expect(screen.getByRole("dialog", { name: "Agent" })).toHaveTextContent("drawer global");
    await userEvent.click(within(screen.getByRole("dialog", { name: "Agent" })).getByRole("button", { name: "关闭" }));
    expect(screen.queryByRole("dialog", { name: "Agent" })).toBeNull();
  });

  test("agent button hidden on paths ending in /agent", () => {
    useServer();
    show("/agent");
    expect(screen.queryByRole("button", { name: "Agent" })).toBeNull();
    go("/projects/prj_1/agent");
    expect(screen.queryByRole("button", { name: "快速提问" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Agent" })).toBeNull();
  });

  test("theme button flips the theme, the theme colour and the stored value", async () => {
    const meta = document.createElement("meta");
    meta.name = "theme-color";
    meta.content = "#f8f9fa";
    document.head.appendChild(meta);
    useServer();
    show("/alerts");
    await userEvent.click(screen.getByRole("button", { name: "切换到深色模式" }));
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(meta.content).toBe("#0a0a0a");
    expect(localStorage.getItem("cv.theme")).toBe("dark");
    await userEvent.click(await screen.findByRole("button", { name: "切换到亮色模式" }));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(meta.content).toBe("#f8f9fa");
    expect(localStorage.getItem("cv.theme")).toBe("light");
    meta.remove();
  });
});
