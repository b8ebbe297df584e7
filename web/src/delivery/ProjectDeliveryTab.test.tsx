import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { queryClient } from "../foundation/api/request";
import { clearNotices, currentNotices } from "../foundation/display/notices";
import { createDemoService, type DemoService } from "../demo/service";
import { memoryStorage } from "../demo/world";
import { ProjectDeliveryTab } from "./ProjectDeliveryTab";

// The demo store stands behind the request function, as for the demo connection.
const backend = vi.hoisted(() => ({ service: null as DemoService | null }));
vi.mock("../foundation/api/request", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../foundation/api/request")>();
  const call = (m: "GET" | "POST" | "DELETE" | "PATCH", p: string, b?: unknown) => backend.service!.request(m, p, b);
  return {
    ...actual,
    api: {
      get: (p: string) => call("GET", p),
      post: (p: string, b?: unknown) => call("POST", p, b ?? {}),
      patch: (p: string, b?: unknown) => call("PATCH", p, b ?? {}),
      delete: (p: string) => call("DELETE", p),
    },
  };
});

const PID = "prj_lingxi";
const issue = (title: string) =>
  backend.service!.request("POST", `/api/projects/${PID}/delivery`, { op: "issue", ticket: { title, evidence: "证据 " + title } });

function Where() {
  const loc = useLocation();
  return <pre data-testid="where">{JSON.stringify({ path: loc.pathname, search: loc.search, state: loc.state })}</pre>;
}
const where = () => JSON.parse(screen.getByTestId("where").textContent ?? "{}");

async function show(search = "") {
  const detail = await backend.service!.request("GET", "/api/projects/" + PID);
  render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={["/projects/" + PID + "/delivery" + search]}>
        <Routes>
          <Route
            path="/projects/:id/delivery"
            element={
              <>
                <ProjectDeliveryTab projectId={PID} detail={detail} />
                <Where />
              </>
            }
          />
          <Route path="/projects/:id/agent" element={<Where />} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
  await screen.findByRole("heading", { name: "关联仓库" });
}

const notices = () => currentNotices().map((n) => [n.text, n.kind]);
const repoNames = () => [...document.querySelectorAll(".cv-dl-repo-name")].map((e) => e.textContent);

beforeEach(() => {
  backend.service = createDemoService({ delay: 0, storage: memoryStorage() });
});
afterEach(() => {
  cleanup();
  queryClient.clear();
  clearNotices();
});

describe("repository links", () => {
  test("the seeded links show branch, release and the source link", async () => {
    await show();
    expect(repoNames()).toEqual(["后端服务", "前端站点"]);
    const api = document.querySelectorAll(".cv-dl-repo")[0] as HTMLElement;
    expect(api).toHaveTextContent("main · 8dba925");
    expect(api).toHaveTextContent("最近确认上线 v2.4.2 · 72c4ef1");
    expect(within(api).getByRole("link", { name: "查看源码 ↗" })).toHaveAttribute("href", "https://git.example.com/lingxi/api");
  });

  test("binding is refused until a server is chosen, then the link appears", async () => {
    await show();
    await userEvent.click(screen.getByRole("button", { name: "关联仓库" }));
    const dialog = screen.getByRole("dialog", { name: "关联 Git 仓库" });
    const save = within(dialog).getByRole("button", { name: "保存关联" });
    expect(save).toBeDisabled();
    await userEvent.type(within(dialog).getByLabelText("服务名称"), "任务 Worker");
    await userEvent.type(within(dialog).getByLabelText("已有 Git 仓库根目录"), "/srv/worker");
    await userEvent.click(save);
    await waitFor(() => expect(notices()).toEqual([["请选择服务器", "error"]]));
    expect(screen.getByRole("dialog", { name: "关联 Git 仓库" })).toBeInTheDocument();

    await userEvent.selectOptions(within(dialog).getByLabelText("源码所在服务器"), "srv_hk1");
    await userEvent.click(within(dialog).getByRole("checkbox"));
    await userEvent.click(save);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(notices()).toContainEqual(["已保存", "info"]);
    await waitFor(() => expect(repoNames()).toContain("任务 Worker"));
    const state = (await backend.service!.request("GET", `/api/projects/${PID}/delivery`)) as { repos: unknown[] };
    expect(state.repos.at(-1)).toMatchObject({ name: "任务 Worker", serverId: "srv_hk1", directory: "/srv/worker", watch: true });
  });

  test("an address with credentials cannot be saved", async () => {
    await show();
    await userEvent.click(screen.getByRole("button", { name: "关联仓库" }));
    const dialog = screen.getByRole("dialog");
    await userEvent.type(within(dialog).getByLabelText("服务名称"), "API");
    await userEvent.type(within(dialog).getByLabelText("Git 仓库地址"), "https://oauth2:glpat-1@h/a.git");
    expect(within(dialog).getByRole("alert")).toHaveTextContent("凭据");
    expect(within(dialog).getByRole("button", { name: "保存关联" })).toBeDisabled();
  });

  test("unbinding goes through the confirmation named after the link", async () => {
    await show();
    await userEvent.click(screen.getByRole("button", { name: "编辑 前端站点" }));
    const dialog = screen.getByRole("dialog", { name: "编辑仓库关联" });
    expect(within(dialog).getByLabelText("服务名称")).toHaveValue("前端站点");
    await userEvent.click(within(dialog).getByRole("button", { name: "解除关联" }));
    const confirm = screen.getByRole("dialog", { name: "解除仓库关联" });
    expect(confirm).toHaveTextContent("解除「前端站点」的关联并停止检查。保留历史和工单，服务器文件不受影响。");
    await userEvent.click(within(confirm).getByRole("button", { name: "确认解除" }));
    await waitFor(() => expect(repoNames()).toEqual(["后端服务"]));
  });
});

describe("fault tickets", () => {
  test("seven tickets show six, then the rest", async () => {
    for (let i = 1; i <= 6; i++) await issue("故障 " + i);
    await show();
    expect(document.querySelectorAll(".cv-dl-ticket")).toHaveLength(6);
    await userEvent.click(screen.getByRole("button", { name: "显示更多工单" }));
    expect(document.querySelectorAll(".cv-dl-ticket")).toHaveLength(7);
    expect(screen.queryByRole("button", { name: "显示更多工单" })).toBeNull();
  });

  test("an unknown ?ticket= opens a dialog that cannot save; closing drops the parameter", async () => {
    await show("?ticket=nope&range=7d");
    const dialog = screen.getByRole("dialog", { name: "工单详情" });
    expect(dialog).toHaveTextContent("未找到这个工单。");
    expect(within(dialog).getByRole("button", { name: "保存进度" })).toBeDisabled();
    await userEvent.click(within(dialog).getAllByRole("button", { name: "关闭" })[0]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(where().search).toBe("?range=7d");
  });

  test("resolving without a verification text is refused and the dialog stays", async () => {
    await show();
    await userEvent.click(screen.getByRole("button", { name: "查看详情" }));
    const dialog = screen.getByRole("dialog", { name: "工单详情" });
    expect(where().search).toMatch(/^\?ticket=/);
    expect(dialog).toHaveTextContent("关联告警 · 告警中");
    expect(within(dialog).getByLabelText("交接提示词").textContent).toContain("故障前最近成功部署");
    await userEvent.selectOptions(within(dialog).getByLabelText("处理状态"), "resolved");
    await userEvent.click(within(dialog).getByRole("button", { name: "保存进度" }));
    await waitFor(() => expect(notices()).toEqual([["请填写验证结果", "error"]]));
    expect(screen.getByRole("dialog", { name: "工单详情" })).toBeInTheDocument();
    await userEvent.type(within(dialog).getByLabelText("进度与验证结果"), "v2.4.3 回归通过");
    await userEvent.click(within(dialog).getByRole("button", { name: "保存进度" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(where().search).toBe("");
    await waitFor(() => expect(document.querySelector(".cv-dl-ticket")).toHaveTextContent("已解决"));
  });

  test("the ticket prompt is copied for Codex", async () => {
    const writeText = vi.fn(async (_: string) => {});
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    try {
      await show();
      await userEvent.click(screen.getAllByRole("button", { name: "复制给 Codex" })[0]);
      expect(writeText.mock.calls[0][0]).toMatch(/^请在本地仓库/);
      expect(notices()).toEqual([["已复制", "info"]]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  test("让 Agent 排查 opens the agent tab with the prepared draft", async () => {
    await show();
    await userEvent.click(screen.getByRole("link", { name: "让 Agent 排查" }));
    expect(where()).toMatchObject({
      path: "/projects/prj_lingxi/agent",
      state: { draft: "请只读排查这个项目最近的异常，核实关联仓库和故障版本，生成一份可交给 Codex 的故障工单。不要改生产环境。" },
    });
  });
});
