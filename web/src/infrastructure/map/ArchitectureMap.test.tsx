import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useLocation } from "react-router";
import { afterEach, describe, expect, test, vi } from "vitest";
import { fakeServer, renderAt, resetTestWorld } from "../testing";
import { ArchitectureMap } from "./ArchitectureMap";
import type { MapNode } from "./types";

afterEach(() => {
  cleanup();
  resetTestWorld();
});

const resources: MapNode[] = [
  { id: "res_cdn", kind: "cdn", provider: "edgeone", name: "EdgeOne 加速", endpoint: "lingxi.example.com", upstream: "res_api", projectIds: ["p1"] },
  { id: "res_api", kind: "backend", provider: "self", name: "写作 API", endpoint: "https://api.example.com", upstream: "res_ct", serverId: "hk", projectIds: ["p1", "p2"] },
  { id: "res_ct", kind: "container", provider: "docker", name: "lingxi-api", container: "lingxi-api", serverId: "hk", projectIds: ["p1"] },
];
const collectors = [
  { id: "c1", resourceId: "res_api", type: "http", status: "warn" },
  { id: "c2", resourceId: "res_ct", type: "docker", status: "ok", enabled: true, config: { serverId: "hk" }, lastValues: { cpu_pct: 12, mem_pct: 10, mem_mb: 812 } },
  { id: "c3", resourceId: "res_hk", type: "server", enabled: true, config: { serverId: "hk" }, lastValues: { cpu_pct: 41, mem_pct: 72, disk_pct: 42 } },
];
const servers = [{ id: "hk", name: "hk-api-1" }];
const card = (id: string) => document.querySelector(`[data-node="${id}"]`) as HTMLElement;

describe("project map", () => {
  test("draws a card per resource with lamps, readings, frames, arrows and Git links; a card opens the resource detail", async () => {
    const server = fakeServer({
      "GET /api/repository-links": [
        { projectId: "p1", resourceId: "res_api", name: "后端服务", url: "git@git.example.com:t/api.git", headBranch: "main", head: "8dba925ff" },
        { projectId: "p2", resourceId: "res_ct", name: "别的项目", url: "https://git.example.com/t/x" },
      ],
      "GET /api/projects/p1/resources/res_api/usage": {},
      "GET /api/servers": servers,
    });
    renderAt(<ArchitectureMap mode="project" projectId="p1" projectName="灵犀写作" resources={resources} collectors={collectors} servers={servers} />);
    expect(document.querySelectorAll(".cv-map-card")).toHaveLength(3);
    expect(document.querySelectorAll(".cv-map-wire")).toHaveLength(2);
    expect(within(card("res_cdn")).getByText("lingxi.example.com")).toBeInTheDocument();
    expect(card("res_api").querySelector(".cv-lamp")).toHaveAttribute("data-level", "warn");
    expect(within(card("res_ct")).getByText("812 MB")).toBeInTheDocument();
    // One frame around what runs on hk, with the server's readings.
    const frame = document.querySelector('[data-frame="hk"]') as HTMLElement;
    expect(within(frame).getByText("hk-api-1")).toBeInTheDocument();
    expect(within(frame).getByText("72%")).toBeInTheDocument();

    // A card with Git links keeps its own hit area beside them.
    const git = await screen.findByRole("link", { name: "打开 Git 仓库 · 后端服务" });
    expect(card("res_api")).toContainElement(git);
    expect(git).toHaveAttribute("href", "https://git.example.com/t/api");
    expect(git).toHaveAttribute("target", "_blank");
    expect(within(card("res_ct")).queryByRole("link")).toBeNull();

    await userEvent.click(within(card("res_api")).getByRole("button", { name: "写作 API" }));
    expect(screen.getByRole("dialog", { name: "写作 API" })).toBeInTheDocument();
    expect(server.sent("GET", "/api/repository-links")).toHaveLength(1);
  });

  test("wires and frames keep their ends, labels and titles as text, whatever characters they hold; a frame without readings says so", () => {
    const odd = [
      { id: 'a"<b>&x', kind: "backend", name: "甲", serverId: 'bare"<s>' },
      { id: "b'y", kind: "database", name: "乙" },
      { id: "c", kind: "frontend", name: "丙" },
    ];
    const links = [
      { from: 'a"<b>&x', to: "b'y", label: '读 <img src=x onerror="alert(1)"> & 写' },
      { from: "c", to: 'a"<b>&x' },
    ];
    const topology = { groups: [{ name: "项目", resource_ids: odd.map((r) => r.id) }], links };
    renderAt(<ArchitectureMap mode="project" projectId="p1" resources={odd} topology={topology} servers={[{ id: 'bare"<s>', name: "<i>裸机</i> & 'x'" }]} />);
    const wires = [...document.querySelectorAll(".cv-map-wire")];
    expect(wires.map((w) => [w.getAttribute("data-from"), w.getAttribute("data-to"), w.querySelector("title")?.textContent ?? null])).toEqual([
      ['a"<b>&x', "b'y", '读 <img src=x onerror="alert(1)"> & 写'],
      ["c", 'a"<b>&x', null],
    ]);
    expect(document.querySelector(".cv-map-wires img")).toBeNull();
    for (const w of wires) expect(w.getAttribute("d")).toMatch(/^M[\d. CLQ-]+$/);
    const frame = [...document.querySelectorAll<HTMLElement>(".cv-map-frame")].find((f) => f.dataset.frame === 'bare"<s>')!;
    expect(within(frame).getByText("<i>裸机</i> & 'x'")).toBeInTheDocument();
    expect(within(frame).getByText("未采集")).toBeInTheDocument();
    expect(frame.querySelector("i")).toBeNull();
  });

  test("a server frame with readings opens the server's monitor", async () => {
    fakeServer({
      "GET /api/repository-links": [],
      "GET /api/collectors/c3/history?range=24h": { type: "server", status: "ok", host: "203.0.113.2", lastValues: { mem_pct: 72 }, series: {}, logs: [] },
    });
    renderAt(<ArchitectureMap mode="project" projectId="p1" resources={resources} collectors={collectors} servers={servers} />);
    await userEvent.click(within(document.querySelector('[data-frame="hk"]') as HTMLElement).getByRole("button"));
    const dialog = screen.getByRole("dialog", { name: "hk-api-1" });
    expect(await within(dialog).findByText("采集日志")).toBeInTheDocument();
  });

  test.each<[string, MapNode[], unknown, string]>([
    ["no resources", [], undefined, "还没有关联资源。在 Agent 中描述你的部署方式，例如“前端在 EdgeOne，后端是 hk-api-1 上的 api 容器”。"],
    ["a topology naming only removed resources", resources, { groups: [{ name: "网站", resource_ids: ["gone"] }], links: [{ from: "gone", to: "res_ct" }] }, "架构中的资源已移除"],
  ])("%s", (_, list, topology, text) => {
    fakeServer({ "GET /api/repository-links": [] });
    renderAt(<ArchitectureMap mode="project" projectId="p1" resources={list} topology={topology} />);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(document.querySelector(".cv-mapvp-region")).toBeNull();
  });

  test("the viewport region is labelled and carries its toolbar", () => {
    fakeServer({ "GET /api/repository-links": [] });
    renderAt(<ArchitectureMap mode="project" projectId="p1" resources={resources} />);
    const region = screen.getByRole("group", { name: /^架构画布，拖动平移，(Ctrl|⌘) \+ 滚轮或双指缩放。方向键平移，按 0 复位$/ });
    expect(region).toHaveAttribute("tabindex", "0");
    const zoom = screen.getByRole("group", { name: "架构图缩放" });
    expect(within(zoom).getByRole("button", { name: "复位架构图" })).toHaveTextContent("100%");
    expect(within(zoom).getByRole("button", { name: "查看全图" })).toBeInTheDocument();
  });
});

describe("read-only and wall maps", () => {
  test("a read-only map asks for no Git links and offers nothing to press", () => {
    const server = fakeServer({});
    renderAt(<ArchitectureMap mode="readonly" resources={resources} collectors={collectors} servers={servers} />);
    expect(document.querySelectorAll(".cv-map-card")).toHaveLength(3);
    expect(document.querySelectorAll(".cv-map-card button, .cv-map-card a, .cv-map-frame button")).toHaveLength(0);
    expect(card("res_api")).toHaveAttribute("title", "写作 API · api.example.com");
    expect(server.calls).toEqual([]);
  });

  test("wall cards link to their one project, or ask which one; pointing previews the projects", async () => {
    fakeServer({ "GET /api/repository-links": [] });
    const preview = vi.fn();
    renderAt(
      <ArchitectureMap
        mode="wall"
        resources={resources}
        collectors={collectors}
        servers={servers}
        wall={{ projectNames: { p1: "灵犀写作", p2: "北斗 API 网关" }, highlighted: ["p2"], onPreview: preview }}
      />,
    );
    expect(screen.getByText("后端与容器")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "lingxi-api" })).toBe(card("res_ct"));
    expect(card("res_ct")).toHaveAttribute("href", "/projects/p1");
    expect(within(card("res_api")).getByText("灵犀写作 / 北斗 API 网关 · api.example.com")).toBeInTheDocument();
    expect(card("res_api")).toHaveAttribute("data-marked", "true");
    expect(card("res_ct")).not.toHaveAttribute("data-marked");

    const hit = screen.getByRole("button", { name: "写作 API" });
    expect(hit).toBe(card("res_api"));
    fireEvent.pointerEnter(hit, { pointerType: "mouse" });
    expect(preview).toHaveBeenLastCalledWith(["p1", "p2"]);
    fireEvent.pointerLeave(hit, { pointerType: "mouse" });
    expect(preview).toHaveBeenLastCalledWith(null);
    fireEvent.focus(hit);
    expect(preview).toHaveBeenLastCalledWith(["p1", "p2"]);
    fireEvent.blur(hit);
    expect(preview).toHaveBeenLastCalledWith(null);

    await userEvent.click(hit);
    const chooser = screen.getByRole("dialog", { name: "选择所属项目 · 写作 API" });
    expect(within(chooser).getAllByRole("link").map((a) => [a.textContent, a.getAttribute("href")])).toEqual([
      ["灵犀写作 ↗", "/projects/p1"],
      ["北斗 API 网关 ↗", "/projects/p2"],
    ]);
    await waitFor(() => expect(document.querySelectorAll(".cv-map-wire")).toHaveLength(2));
  });

  test("a plain click on a card of one project goes to its page", async () => {
    fakeServer({ "GET /api/repository-links": [] });
    function At() {
      return <output data-testid="at">{useLocation().pathname}</output>;
    }
    renderAt(
      <>
        <ArchitectureMap mode="wall" resources={resources} collectors={collectors} servers={servers} wall={{ projectNames: { p1: "灵犀写作" } }} />
        <At />
      </>,
      "/health",
    );
    await userEvent.click(screen.getByRole("link", { name: "lingxi-api" }));
    await waitFor(() => expect(screen.getByTestId("at")).toHaveTextContent("/projects/p1"));
  });
});

describe("drawing", () => {
  // The region measures itself once it is in the page; before that there is no width to lay out for.
  test.each(["project", "wall"] as const)("a %s map places its cards once, at the width its viewport measured", (mode) => {
    fakeServer({ "GET /api/repository-links": [] });
    const width = vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("cv-mapvp-region") ? 1216 : 0;
    });
    // Cards whose place was written again after they were drawn.
    const moved: string[] = [];
    const note = (records: MutationRecord[]) => {
      for (const r of records) if ((r.target as HTMLElement).matches("[data-node]")) moved.push((r.target as HTMLElement).dataset.node!);
    };
    const watch = new MutationObserver(note);
    watch.observe(document.body, { subtree: true, attributes: true, attributeFilter: ["style"] });
    try {
      renderAt(<ArchitectureMap mode={mode} resources={resources} collectors={collectors} servers={servers} wall={{ projectNames: {} }} />);
      expect(document.querySelectorAll(".cv-map-card")).toHaveLength(3);
      note(watch.takeRecords());
    } finally {
      watch.disconnect();
      width.mockRestore();
    }
    expect(moved).toEqual([]);
  });
});
