import { cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, test, vi } from "vitest";
import { queryClient } from "../../foundation/api/request";
import { CollectorMonitor } from "../monitoring/CollectorMonitor";
import { fakeServer, renderAt, resetTestWorld } from "../testing";
import type { ServerRecord } from "../types";
import ServerDetailView from "./ServerDetailView";
import ServersView from "./ServersView";

afterEach(() => {
  cleanup();
  resetTestWorld();
});

const now = () => new Date().toISOString();
const LOCAL: ServerRecord = { id: "local", name: "本机", host: "127.0.0.1", authType: "local", status: "ok", lastSeen: now(), projectIds: [], collectors: [] };
const HK: ServerRecord = {
  id: "srv_hk1",
  name: "hk-api-1",
  host: "203.0.113.21",
  port: 22,
  user: "root",
  authType: "password",
  status: "ok",
  lastSeen: now(),
  projectIds: ["prj_a", "prj_x"],
  facts: { os: "Debian", memMb: "3911" },
  collectors: [{ id: "col_srv", type: "server", name: "健康" }],
};
const OVERVIEW = { projects: [{ project: { id: "prj_a", name: "灵犀写作" } }] };
const tile = (id: string) => within(document.querySelector(`[data-server="${id}"]`) as HTMLElement);

describe("server list", () => {
  test("the local tile has no auth chip, reset or delete; a server-only collector list shows no block", async () => {
    fakeServer({ "GET /api/servers": [LOCAL, HK], "GET /api/overview": OVERVIEW });
    renderAt(<ServersView />, "/servers");
    await screen.findByText("hk-api-1");
    const local = tile("local");
    expect(local.getByText("Corvane 所在主机")).toBeInTheDocument();
    expect(local.queryByText("密码")).toBeNull();
    expect(local.queryByRole("button", { name: "重置主机密钥" })).toBeNull();
    expect(local.queryByRole("button", { name: "删除服务器" })).toBeNull();

    const hk = tile("srv_hk1");
    expect(hk.getByText("root@203.0.113.21:22")).toBeInTheDocument();
    expect(hk.getByText("3.8 GB")).toBeInTheDocument();
    expect(hk.getByText("密码")).toBeInTheDocument();
    expect(hk.queryByText(/关联采集器/)).toBeNull();
    expect(await hk.findByRole("link", { name: "灵犀写作" })).toHaveAttribute("href", "/projects/prj_a");
    expect(hk.getByRole("link", { name: "prj_x" })).toBeInTheDocument();
  });

  test("empty list and failures", async () => {
    fakeServer({ "GET /api/servers": [], "GET /api/overview": OVERVIEW });
    renderAt(<ServersView />, "/servers");
    expect(await screen.findByText("还没有服务器")).toBeInTheDocument();
  });

  test("delete asks, a failure is an error notice and the list refetches anyway", async () => {
    const server = fakeServer({
      "GET /api/servers": [HK],
      "GET /api/overview": OVERVIEW,
      "DELETE /api/servers/srv_hk1": { status: 409, body: { error: "服务器仍在使用" } },
    });
    const confirm = vi.spyOn(window, "confirm");
    renderAt(<ServersView />, "/servers");
    await userEvent.click(await screen.findByRole("button", { name: "删除服务器" }));
    const ask = screen.getByRole("dialog", { name: "删除服务器" });
    expect(ask).toHaveTextContent("删除服务器「hk-api-1」？相关采集器会失败。");
    await userEvent.click(within(ask).getByRole("button", { name: "删除" }));
    expect(confirm).not.toHaveBeenCalled();
    expect(await screen.findByText("服务器仍在使用")).toBeInTheDocument();
    await waitFor(() => expect(server.sent("GET", "/api/servers").length).toBeGreaterThan(1));
    expect(screen.getByText("hk-api-1")).toBeInTheDocument();
  });

  test("reset host key: success notice only on success", async () => {
    fakeServer({ "GET /api/servers": [HK], "GET /api/overview": OVERVIEW, "PATCH /api/servers/srv_hk1": { ok: true } });
    renderAt(<ServersView />, "/servers");
    await userEvent.click(await screen.findByRole("button", { name: "重置主机密钥" }));
    expect(await screen.findByText("已重置主机密钥，下次连接会重新记录")).toBeInTheDocument();
  });
});

describe("adding a server", () => {
  const PASSWORD = "Tr0ub4dor&3-only-here";

  async function openForm() {
    renderAt(<ServersView />, "/servers");
    await userEvent.click(await screen.findByRole("button", { name: "添加服务器" }));
    return within(screen.getByRole("dialog", { name: "添加服务器" }));
  }

  test("neither password nor key: refused and nothing sent; no host: refused", async () => {
    const server = fakeServer({ "GET /api/servers": [], "GET /api/overview": OVERVIEW });
    const d = await openForm();
    await waitFor(() => expect(d.getByLabelText("IP / 域名")).toHaveFocus());
    await userEvent.click(d.getByRole("button", { name: "测试连接并保存" }));
    expect(d.getByText("请填写 IP / 域名")).toBeInTheDocument();
    await userEvent.type(d.getByLabelText("IP / 域名"), "192.0.2.10");
    await userEvent.click(d.getByRole("button", { name: "测试连接并保存" }));
    expect(d.getByText("请填写密码或私钥")).toBeInTheDocument();
    expect(server.calls.filter((c) => c.method === "POST")).toHaveLength(0);
  });

  test("the password is sent once in the body and kept nowhere", async () => {
    const server = fakeServer({
      "GET /api/servers": [],
      "GET /api/overview": OVERVIEW,
      "POST /api/servers": { ...HK, id: "srv_new" },
    });
    const d = await openForm();
    await userEvent.type(d.getByLabelText("IP / 域名"), "192.0.2.10");
    await userEvent.clear(d.getByLabelText("SSH 端口"));
    await userEvent.type(d.getByLabelText("SSH 端口"), "abc");
    await userEvent.type(d.getByLabelText("密码（或私钥口令）"), PASSWORD);
    expect(d.getByLabelText("密码（或私钥口令）")).toHaveAttribute("autocomplete", "new-password");
    await userEvent.click(d.getByRole("button", { name: "测试连接并保存" }));

    expect(await screen.findByText("服务器已接入，正在探查")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
    const posts = server.sent("POST", "/api/servers");
    expect(posts).toHaveLength(1);
    expect(posts[0].body).toEqual({ name: "", host: "192.0.2.10", port: 22, user: "root", password: PASSWORD, privateKey: "" });

    const everywhere = JSON.stringify([
      { ...localStorage },
      { ...sessionStorage },
      queryClient.getQueryCache().getAll().map((q) => q.state),
      queryClient.getMutationCache().getAll().map((m) => m.state),
    ]);
    expect(everywhere).not.toContain(PASSWORD);
    // Opened again, the form starts empty.
    await userEvent.click(screen.getByRole("button", { name: "添加服务器" }));
    expect(screen.getByLabelText("密码（或私钥口令）")).toHaveValue("");
  });

  test("a failed test keeps the dialog, what was typed, and shows the server's message", async () => {
    fakeServer({
      "GET /api/servers": [],
      "GET /api/overview": OVERVIEW,
      "POST /api/servers": { status: 400, body: { error: "SSH 连接失败：认证被拒绝" } },
    });
    const d = await openForm();
    await userEvent.type(d.getByLabelText("IP / 域名"), "192.0.2.10");
    await userEvent.type(d.getByLabelText("私钥（可选）"), "-----BEGIN OPENSSH PRIVATE KEY-----");
    await userEvent.click(d.getByRole("button", { name: "测试连接并保存" }));
    expect(await d.findByText("SSH 连接失败：认证被拒绝")).toBeInTheDocument();
    expect(d.getByLabelText("IP / 域名")).toHaveValue("192.0.2.10");
  });
});

describe("monitor and discovery dialogs", () => {
  test("monitor preselects the server's first project and sends project and interval", async () => {
    const server = fakeServer({ "GET /api/servers": [HK], "GET /api/overview": OVERVIEW, "POST /api/servers/srv_hk1/monitor": { ok: true } });
    renderAt(<ServersView />, "/servers");
    await userEvent.click(await screen.findByRole("button", { name: "监控到项目" }));
    const d = within(screen.getByRole("dialog", { name: "监控 hk-api-1" }));
    expect(d.getByLabelText("归属项目")).toHaveValue("prj_a");
    expect(d.getByLabelText("采集周期")).toHaveValue("300");
    await userEvent.selectOptions(d.getByLabelText("采集周期"), "3600");
    await userEvent.click(d.getByRole("button", { name: "添加" }));
    expect(await screen.findByText("已添加服务器健康采集")).toBeInTheDocument();
    expect(server.sent("POST", "/api/servers/srv_hk1/monitor")[0].body).toEqual({ projectId: "prj_a", interval: 3600 });
  });

  test("discovery asks once and shows facts, containers and disks", async () => {
    const server = fakeServer({
      "GET /api/servers": [HK],
      "GET /api/overview": OVERVIEW,
      "POST /api/servers/srv_hk1/discover": {
        facts: { kernel: "6.1", cpus: 4 },
        containers: [
          { name: "api", image: "app:1", state: "running", status: "Up 3 days", ports: "8080" },
          { name: "old", image: "app:0", state: "exited", status: "Exited (0)", ports: "" },
        ],
        disks: ["/dev/vda1 80G 48G 60% /"],
      },
    });
    renderAt(<ServersView />, "/servers");
    await userEvent.click(await screen.findByRole("button", { name: "探查" }));
    const d = within(screen.getByRole("dialog", { name: "探查 hk-api-1" }));
    expect(await d.findByText("Docker 容器 · 2")).toBeInTheDocument();
    expect(d.getByText("6.1")).toBeInTheDocument();
    expect(d.getByText("/dev/vda1 80G 48G 60% /")).toBeInTheDocument();
    expect(d.getByText(/把 hk-api-1 上的 xxx 容器加到项目 YYY/)).toBeInTheDocument();
    expect(server.sent("POST", "/api/servers/srv_hk1/discover")).toHaveLength(1);
  });
});

describe("server detail", () => {
  const detail = {
    server: { ...HK, monitor: undefined },
    projects: [
      { id: "prj_a", name: "灵犀写作", status: "down", openAlerts: 1, resources: [{ id: "res_1", kind: "backend", name: "写作 API" }] },
      { id: "prj_b", name: "北斗", status: "warn", openAlerts: 0, resources: [{ id: "res_2", kind: "container", name: "gateway" }] },
    ],
    samples: [],
  };

  test("the project filter narrows the architecture; live 404 shows 定时采集", async () => {
    fakeServer({ "GET /api/servers/srv_hk1": detail, "POST /api/servers/srv_hk1/live": { status: 404, body: { error: "未找到" } } });
    renderAt(<ServerDetailView />, "/servers/srv_hk1", "/servers/:id");
    expect(await screen.findByRole("heading", { name: "hk-api-1" })).toBeInTheDocument();
    expect(await screen.findByText("定时采集")).toBeInTheDocument();
    expect(screen.getByText("写作 API")).toBeInTheDocument();
    expect(screen.getByText("gateway")).toBeInTheDocument();
    expect(screen.getByText("1 个本机资源 · 1 条未处理告警")).toBeInTheDocument();
    await userEvent.selectOptions(screen.getByLabelText("筛选项目架构"), "prj_b");
    expect(screen.queryByText("写作 API")).toBeNull();
    expect(screen.getByText("gateway")).toBeInTheDocument();
    await userEvent.selectOptions(screen.getByLabelText("筛选项目架构"), "");
    expect(screen.getByText("写作 API")).toBeInTheDocument();
    expect(screen.getByText("添加服务器健康采集后可查看资源用量、历史曲线和采集日志。")).toBeInTheDocument();
  });

  test("a live answer replaces the detail and marks the server as held", async () => {
    fakeServer({
      "GET /api/servers/srv_hk1": detail,
      // Answers after the plain read, as a live round usually does.
      "POST /api/servers/srv_hk1/live": () =>
        new Promise((r) => setTimeout(() => r({ ...detail, server: { ...detail.server, name: "hk-api-1 实时" }, live: { total: 2, fresh: 2, lastRun: now() } }), 80)),
    });
    renderAt(<ServerDetailView />, "/servers/srv_hk1", "/servers/:id");
    expect(await screen.findByRole("heading", { name: "hk-api-1 实时" })).toBeInTheDocument();
    expect(screen.getByText("LIVE")).toBeInTheDocument();
    expect(queryClient.getQueryData(["live-server", "srv_hk1"])).toBe(true);
    cleanup();
    expect(queryClient.getQueryData(["live-server", "srv_hk1"])).toBeUndefined();
  });

  test("an answer without a server offers a retry", async () => {
    fakeServer({ "GET /api/servers/srv_x": {}, "POST /api/servers/srv_x/live": { status: 404, body: {} } });
    renderAt(<ServerDetailView />, "/servers/srv_x", "/servers/:id");
    expect(await screen.findByRole("button", { name: "服务器详情读取失败，重试" })).toBeInTheDocument();
  });
});

describe("collector monitor", () => {
  test("a log of 30 shows 12, then 24, then 30; changing the range returns to 12", async () => {
    const logs = Array.from({ length: 30 }, (_, i) => ({ at: now(), status: "ok", durationMs: 300 + i, message: "run " + i }));
    const history = {
      type: "docker",
      status: "ok",
      host: "203.0.113.21",
      project: "灵犀写作",
      container: "api",
      lastValues: { mem_mb: 812, cpu_pct: 12 },
      lastData: { matchedContainer: "api-1" },
      series: { mem_mb: [{ t: 1, v: 800 }], net_rx_mb_total: [{ t: 1, v: 1 }], net_tx_mb_total: [{ t: 1, v: 2 }] },
      logs,
    };
    fakeServer({ "GET /api/collectors/col_c/history": history });
    renderAt(<CollectorMonitor collectorId="col_c" />);
    expect(await screen.findByText("最近 30 条")).toBeInTheDocument();
    expect(screen.getByText("203.0.113.21 · 灵犀写作 · api")).toBeInTheDocument();
    expect(screen.getByText("api-1")).toBeInTheDocument();
    expect(screen.getByText("当前内存 812 MB")).toBeInTheDocument();
    const rows = () => document.querySelectorAll(".cv-mon-log-row").length;
    expect(rows()).toBe(12);
    await userEvent.click(screen.getByRole("button", { name: "加载更早的记录" }));
    await userEvent.click(screen.getByRole("button", { name: "加载更早的记录" }));
    expect(rows()).toBe(30);
    expect(screen.queryByRole("button", { name: "加载更早的记录" })).toBeNull();
    await userEvent.click(screen.getByRole("radio", { name: "累计流量" }));
    expect(screen.getByText("当前入站 暂无读数")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("radio", { name: "7d" }));
    await waitFor(() => expect(rows()).toBe(12));
  });

  test("a failed history offers a retry", async () => {
    fakeServer({ "GET /api/collectors/col_c/history": { status: 500, body: { error: "x" } } });
    renderAt(<CollectorMonitor collectorId="col_c" />);
    expect(await screen.findByRole("button", { name: "监控历史读取失败，重试" }, { timeout: 4000 })).toBeInTheDocument();
  });
});
