import { act, cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, test } from "vitest";
import { fakeServer, renderAt, resetTestWorld } from "../testing";
import { assembleGraph } from "../map/graph";
import type { CollectorRecord, MapNode } from "../map/types";
import { ResourceDetailDialog } from "./ResourceDetailDialog";

afterEach(() => {
  cleanup();
  resetTestWorld();
});

const cdn: MapNode = { id: "res_cdn", kind: "cdn", provider: "edgeone", name: "EdgeOne 加速", endpoint: "lingxi.example.com", meta: { source: "web.example.com" }, projectIds: ["prj"] };
const api: MapNode = { id: "res_api", kind: "container", provider: "docker", name: "lingxi-api", container: "lingxi-api", serverId: "srv_hk", projectIds: ["prj", "prj_b"] };
const graph = assembleGraph([cdn, api], [], [{ from: "res_cdn", to: "res_api", label: "回源" }]);
const servers = [
  { id: "srv_hk", name: "hk-api-1", host: "203.0.113.2" },
  { id: "srv_sh", name: "", host: "198.51.100.3" },
];
const usage = (range: string, value: number) => ({
  metrics: [{ metric: "traffic", label: "出站流量", unit: "B" }, { metric: "request", label: "请求数", unit: "次" }],
  series: { traffic: { value, points: [{ t: 1000, v: value }, { t: 1300, v: value }] }, request: { value: 7, points: [] } },
  step: 300,
  start: 1000,
  end: 1600,
  range,
  ranges: ["today", "yesterday", "24h"],
  fetchedAt: 1600,
});

function open(node: MapNode, collectors: CollectorRecord[] = [], project: { id: string } | null = { id: "prj" }) {
  let closed = 0;
  renderAt(<ResourceDetailDialog node={node} graph={graph} collectors={collectors} project={project ?? undefined} onClose={() => closed++} />);
  return { closed: () => closed };
}

describe("resource detail dialog", () => {
  test("a CDN shows its usage, address, origin and link, but offers no server choice", async () => {
    fakeServer({
      "GET /api/projects/prj/resources/res_cdn/usage": usage("today", 3 * 1024 * 1024),
      "GET /api/servers": servers,
    });
    open(cdn, [{ id: "col", name: "EdgeOne 访问统计", resourceId: "res_cdn", status: "ok", message: "近 5 分钟 412 次访问" }]);
    const dialog = screen.getByRole("dialog", { name: "EdgeOne 加速" });
    expect(await within(dialog).findByText("今日用量")).toBeInTheDocument();
    expect(within(dialog).getByText("EdgeOne · 北京时间 · 每 5 分钟")).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: /出站流量.*3\.00 MB/ })).toHaveAttribute("aria-pressed", "true");
    expect(within(dialog).getByText("按域名直接查询 · 近期数据可能有延迟")).toBeInTheDocument();
    expect(within(dialog).queryByRole("combobox", { name: "所属服务器" })).toBeNull();
    expect(within(dialog).getByText("lingxi.example.com")).toBeInTheDocument();
    expect(within(dialog).getByText("web.example.com")).toBeInTheDocument();
    expect(within(dialog).getByText("lingxi-api → EdgeOne 加速")).toBeInTheDocument();
    expect(within(dialog).getByText("近 5 分钟 412 次访问")).toBeInTheDocument();
  });

  test("a range pressed while a query runs shows that range's figures once they arrive", async () => {
    let release: () => void = () => {};
    fakeServer({
      "GET /api/projects/prj/resources/res_cdn/usage?range=": usage("today", 1024),
      "GET /api/projects/prj/resources/res_cdn/usage?range=yesterday": () =>
        new Promise((resolve) => {
          release = () => resolve(usage("yesterday", 2048));
        }),
      "GET /api/servers": servers,
    });
    open(cdn);
    const dialog = screen.getByRole("dialog");
    await within(dialog).findByText("今日用量");
    await userEvent.click(within(dialog).getByRole("button", { name: "昨日" }));
    const refresh = within(dialog).getByRole("button", { name: "刷新用量" });
    await waitFor(() => expect(refresh).toHaveTextContent("查询中"));
    expect(refresh).toBeDisabled();
    await act(async () => release());
    expect(await within(dialog).findByText("昨日用量")).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: /出站流量.*2\.00 KB/ })).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: "昨日" })).toHaveAttribute("aria-pressed", "true");
  });

  test("a usage failure stands in the panel with a retry", async () => {
    let fail = true;
    fakeServer({
      "GET /api/projects/prj/resources/res_cdn/usage": () => (fail ? { status: 502, body: { error: "厂商接口超时" } } : usage("today", 1)),
      "GET /api/servers": servers,
    });
    open(cdn);
    expect(await screen.findByText("厂商接口超时")).toBeInTheDocument();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "重试" }));
    expect(await screen.findByText("今日用量")).toBeInTheDocument();
  });

  test("a shared container: server choice with the sync note, saved by PATCH; no monitor button when a Docker collector watches it", async () => {
    const server = fakeServer({
      "GET /api/projects/prj/resources/res_api/usage": {},
      "GET /api/servers": servers,
      "GET /api/collectors/col_d/history?range=24h": { type: "docker", status: "ok", lastValues: {}, series: {}, logs: [] },
      "PATCH /api/resources/res_api": { ok: true },
    });
    const { closed } = open(api, [{ id: "col_d", type: "docker", resourceId: "res_api", config: { serverId: "srv_hk" } }]);
    expect(screen.getByText("· 同步到共享此资源的所有项目", { exact: false })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "采集容器 CPU 和内存" })).toBeNull();
    const choice = screen.getByRole("combobox", { name: "所属服务器" });
    await waitFor(() => expect(within(choice).getByRole("option", { name: "198.51.100.3" })).toBeInTheDocument());
    const save = screen.getByRole("button", { name: "保存" });
    expect(save).toBeDisabled();
    await userEvent.selectOptions(choice, "");
    expect(save).toBeEnabled();
    await userEvent.click(save);
    await waitFor(() => expect(server.sent("PATCH", "/api/resources/res_api")).toEqual([{ method: "PATCH", path: "/api/resources/res_api", body: { serverId: "" } }]));
    await waitFor(() => expect(closed()).toBe(1));
  });

  test("an unwatched container on a server can be put under collection", async () => {
    const server = fakeServer({
      "GET /api/projects/prj/resources/res_api/usage": {},
      "GET /api/servers": servers,
      "POST /api/projects/prj/resources/res_api/monitor": { ok: true },
    });
    const { closed } = open(api);
    await userEvent.click(screen.getByRole("button", { name: "采集容器 CPU 和内存" }));
    await waitFor(() => expect(server.sent("POST", "/api/projects/prj/resources/res_api/monitor")).toHaveLength(1));
    await waitFor(() => expect(closed()).toBe(1));
  });

  test("a failed save shows the server's message and keeps the dialog", async () => {
    fakeServer({
      "GET /api/projects/prj/resources/res_api/usage": {},
      "GET /api/servers": servers,
      "PATCH /api/resources/res_api": { status: 404, body: { error: "资源不存在" } },
    });
    const { closed } = open(api, [], null);
    const choice = screen.getByRole("combobox", { name: "所属服务器" });
    await waitFor(() => expect(within(choice).getAllByRole("option")).toHaveLength(3));
    await userEvent.selectOptions(choice, "srv_sh");
    await userEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(await screen.findByText("资源不存在")).toBeInTheDocument();
    expect(closed()).toBe(0);
    // Without a project there is neither a usage panel nor a monitor button.
    expect(screen.queryByRole("button", { name: "配置详情" })).toBeNull();
    expect(screen.queryByRole("button", { name: "采集容器 CPU 和内存" })).toBeNull();
  });
});

describe("trend settings", () => {
  const detailed: MapNode = { ...api, detail: { title: "API 趋势", metrics: [{ metric: "api.latency_ms", label: "延迟", unit: "ms", agg: "avg" }] } };

  test("removing every row and saving sends an empty detail and returns to the automatic choice", async () => {
    const server = fakeServer({
      "GET /api/projects/prj/resources/res_api/usage": usage("24h", 5),
      "GET /api/servers": servers,
      "GET /api/metrics?project=prj": ["api.latency_ms", "api.up"],
      "PATCH /api/resources/res_api": { ok: true },
    });
    open(detailed);
    await userEvent.click(await screen.findByRole("button", { name: "配置详情" }));
    expect(screen.getByText("选择项目已采集的指标。移除全部指标后保存可恢复自动展示。此配置适用于该资源关联的全部项目。")).toBeInTheDocument();
    expect(screen.getByRole("textbox", { name: "详情标题" })).toHaveValue("API 趋势");
    await userEvent.click(screen.getByRole("button", { name: "移除指标" }));
    await userEvent.click(screen.getByRole("button", { name: "保存详情" }));
    await waitFor(() => expect(server.sent("PATCH", "/api/resources/res_api").map((c) => c.body)).toEqual([{ detail: {} }]));
    await waitFor(() => expect(screen.getByRole("button", { name: "配置详情" })).toBeInTheDocument());
  });

  test("a new row must name a metric before saving; metrics taken by other rows are disabled", async () => {
    const server = fakeServer({
      "GET /api/projects/prj/resources/res_api/usage": usage("24h", 5),
      "GET /api/servers": servers,
      "GET /api/metrics?project=prj": ["api.latency_ms", "api.up"],
      "PATCH /api/resources/res_api": { ok: true },
    });
    open(detailed);
    await userEvent.click(await screen.findByRole("button", { name: "配置详情" }));
    await userEvent.click(screen.getByRole("button", { name: "添加指标" }));
    const save = screen.getByRole("button", { name: "保存详情" });
    expect(save).toBeDisabled();
    const second = screen.getAllByRole("combobox", { name: "指标" })[1];
    await waitFor(() => expect(within(second).getByRole("option", { name: "api.latency_ms" })).toBeDisabled());
    await userEvent.selectOptions(second, "api.up");
    await userEvent.selectOptions(screen.getAllByRole("combobox", { name: "汇总方式" })[1], "max");
    await userEvent.click(save);
    await waitFor(() =>
      expect(server.sent("PATCH", "/api/resources/res_api")[0]?.body).toEqual({
        detail: {
          title: "API 趋势",
          metrics: [
            { metric: "api.latency_ms", label: "延迟", unit: "ms", agg: "avg" },
            { metric: "api.up", label: "", unit: "", agg: "max" },
          ],
        },
      }),
    );
  });
});
