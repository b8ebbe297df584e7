import { describe, expect, test, vi } from "vitest";
import { RequestError } from "../foundation/api/errors";
import { createDemoService } from "./service";
import { SHARES_KEY } from "./shares";
import { memoryStorage, type StorageLike } from "./world";
import { windowSum, utc8Midnight } from "./reads";
import type { Method } from "./router";

// 2025-03-10 12:00:10 in UTC+8.
const NOW_MS = Date.UTC(2025, 2, 10, 4, 0, 10);
const NOW = Math.floor(NOW_MS / 1000);

const make = (storage: StorageLike = memoryStorage(), now = () => NOW_MS) => createDemoService({ now, delay: 0, storage });
const ids = (list: unknown) => (list as { id: string }[]).map((x) => x.id);

describe("request rules", () => {
  const svc = make();
  const raw = (project: string, metric: string) => svc.world.points(project, metric);

  // Each row: the request, and either a check of the answer or the error text it fails with.
  const rules: [Method, string, unknown, ((v: any) => void) | string][] = [
    ["GET", "/api/ping", undefined, (v) => expect(v).toEqual({ app: "corvane", version: "demo", name: "demo" })],
    ["GET", "/api/overview", undefined, (v) => {
      expect(v.kpi).toMatchObject({
        projects: 4,
        projectStatus: { ok: 2, warn: 1, down: 1 },
        servers: 3,
        serverStatus: { ok: 2, warn: 1 },
        openAlerts: 2,
        criticalAlerts: 1,
        collectors: { ok: 12, warn: 1, total: 13 },
        tasks24h: { total: 14, success: 11, failed: 1, running: 1, queued: 1 },
      });
      expect(v.projects.map((p: any) => p.project.id)).toEqual(["prj_lingxi", "prj_chaoxi", "prj_beidou", "prj_mira"]);
      expect(v.projects[0].project).not.toHaveProperty("memory");
      expect(v.projects[0].project).not.toHaveProperty("ingestToken");
      expect(v.projects[0].pinnedData.map((w: any) => w.id)).toEqual(["w1", "w2", "w3"]);
      expect(v.projects[0].pinnedData[0].data.value).toBe(windowSum(raw("prj_lingxi", "cdn.visits_5m"), NOW, 24));
      expect(ids(v.alerts)).toEqual(["alt_1", "alt_2"]);
      expect(v.servers[1]).toEqual({ id: "srv_hk1", name: "hk-api-1", status: "ok", host: "203.0.113.21" });
      const usage = v.board[0];
      expect(usage).toMatchObject({ title: "项目访问趋势", type: "chart", config: { usageLayout: "projectOverlay", unit: "次" } });
      expect(usage.data).toMatchObject({ usageCurve: "interval", usageBucketMinutes: 5, breakdown: { step: 3600, updatedAt: Math.floor(NOW / 300) * 300 } });
      expect(usage.data.breakdown.sources.map((s: any) => s.label)).toEqual(["灵犀写作", "潮汐短链", "Mira 官网"]);
      expect(usage.data.series.every((s: any) => s.counter === "daily")).toBe(true);
    }],
    ["GET", "/api/projects", undefined, (v) => expect(v.map((s: any) => s.status)).toEqual(["down", "ok", "warn", "ok"])],
    ["GET", "/api/projects/prj_lingxi?range=7d", undefined, (v) => {
      expect(v.summary.project.memory).toMatch(/^<!-- source:/);
      expect(v.summary.project.memorySources[0]).toMatchObject({ serverId: "srv_hk1", bytes: 1834 });
      expect(v.summary).toMatchObject({ status: "down", openAlerts: 1 });
      expect(v.actions).toHaveLength(2);
      expect(v.rules).toEqual([]);
      const w1 = v.board.find((w: any) => w.id === "w1");
      expect(w1.title).toBe("访问次数");
      expect(w1.data).toMatchObject({ range: "7d", value: windowSum(raw("prj_lingxi", "cdn.visits_5m"), NOW, 168) });
      expect(w1.data.previous).toBe(windowSum(raw("prj_lingxi", "cdn.visits_5m"), NOW, 168, 168));
      expect(v.board.every((w: any) => w.data.range === "7d")).toBe(true);
      expect(v.board.find((w: any) => w.id === "demo-paths").data.rows.slice(0, 2)).toEqual([
        { label: "工作台", detail: "/app", value: 1458, share: 35.86 },
        { label: "产品首页", detail: "/", value: 1026, share: 25.23 },
      ]);
      expect(v.board.find((w: any) => w.id === "w3").data).toMatchObject({ expected: 16, counts: { total: 14, failed: 1 } });
      expect(v.metrics).toContain("srv.hk1.net_tx_kbps");
    }],
    ["GET", "/api/projects/prj_beidou/anything/deeper", undefined, (v) => {
      expect(v.summary.project.id).toBe("prj_beidou");
      expect(v.rules[0]).toMatchObject({ metric: "srv.sh2.disk_pct", op: ">", threshold: 85 });
    }],
    ["GET", "/api/projects/prj_lingxi/topology", undefined, (v) => {
      expect(v.topology.daily_totals).toBe(false);
      expect(v.topology.groups.map((g: any) => g.name)).toEqual(["网站", "应用"]);
      expect(v.topology.links).toHaveLength(6);
    }],
    ["GET", "/api/projects/prj_mira/topology", undefined, (v) =>
      expect(v.topology).toMatchObject({ daily_totals: false, groups: [{ name: "网站", resource_ids: ["res_m1"], traffic_metric: "eo.traffic_mb_5m" }] })],
    ["GET", "/api/projects/prj_chaoxi/topology", undefined, (v) => expect(v.topology).toBeNull()],
    ["GET", "/api/alerts", undefined, (v) => expect(ids(v)).toEqual(["alt_1", "alt_2", "alt_3"])],
    ["GET", "/api/alerts?status=open", undefined, (v) => expect(ids(v)).toEqual(["alt_1", "alt_2"])],
    ["GET", "/api/alerts?status=firing&count=1", undefined, (v) => expect(v).toHaveLength(2)],
    ["GET", "/api/alerts?status=resolved", undefined, (v) => expect(ids(v)).toEqual(["alt_3"])],
    ["GET", "/api/activity", undefined, (v) => expect(v.map((a: any) => a.kind)).toEqual(["task", "alert", "action", "alert", "project"])],
    ["GET", "/api/tasks?project=prj_lingxi&limit=200", undefined, (v) => {
      expect(v).toHaveLength(14);
      expect(v[0]).toMatchObject({ id: "tsk_13", name: "落地页改写", status: "queued", progress: 0 });
      expect(v.find((t: any) => t.id === "tsk_3")).toMatchObject({ externalId: "skill-121703", status: "failed", progress: 38 });
      expect(v.find((t: any) => t.id === "tsk_12")).toMatchObject({ status: "running", message: "第 7/11 段" });
      expect(v[0]).not.toHaveProperty("finishedAt");
    }],
    ["GET", "/api/tasks?project=prj_mira", undefined, (v) => expect(v).toEqual([])],
    ["GET", "/api/servers", undefined, (v) => {
      expect(ids(v)).toEqual(["local", "srv_hk1", "srv_sh2"]);
      expect(v[1].monitor).toMatchObject({ id: "col_l6", metricPrefix: "srv.hk1.", lastValues: { mem_used_mb: 5717, disk_used_gb: 84 } });
      expect(v[1].monitor.lastData.disks.map((d: any) => d.mount)).toEqual(["/", "/data"]);
      expect(v[0]).not.toHaveProperty("monitor");
    }],
    ["GET", "/api/servers/srv_hk1", undefined, (v) => {
      expect(v.server.name).toBe("hk-api-1");
      expect(ids(v.projects)).toEqual(["prj_lingxi", "prj_beidou"]);
      expect(ids(v.projects[0].resources)).toEqual(["res_l3", "res_l4", "res_l5"]);
      expect(ids(v.samples)).toEqual(["col_l4", "col_l5"]);
    }],
    ["POST", "/api/servers/srv_hk1/live", {}, (v) => {
      expect(v.live).toEqual({ total: 3, fresh: 3, lastRun: new Date(NOW * 1000).toISOString() });
      expect(v.server.monitor.lastRun).toBe(v.live.lastRun);
      expect(v.samples.every((s: any) => s.lastRun === v.live.lastRun)).toBe(true);
    }],
    ["POST", "/api/projects/prj_lingxi/live?range=24h", {}, (v) => expect(v.live).toMatchObject({ total: 6, fresh: 6 })],
    ["GET", "/api/collectors/col_l6/history?range=1h", undefined, (v) => {
      expect(v).toMatchObject({ type: "server", host: "203.0.113.21", project: "灵犀写作", monitor: { id: "col_l6" } });
      expect(v.series.cpu_pct).toHaveLength(12);
      expect(v.series.mem_used_mb[0].v).toBe(Math.round(v.series.mem_pct[0].v * 79.4 * 10) / 10);
      expect(v.series.net_rx_kbps).toEqual([]);
      expect(v.logs).toHaveLength(1);
    }],
    ["GET", "/api/collectors/col_l4/history?range=1h", undefined, (v) => {
      expect(v).toMatchObject({ type: "docker", container: "lingxi-api" });
      expect(v.series.cpu_pct).toHaveLength(12);
      expect(v.series.mem_mb).toHaveLength(12);
      const rx = v.series.net_rx_mb_total.map((p: any) => p.v);
      expect(rx).toEqual([...rx].sort((a, b) => a - b));
      expect(rx[rx.length - 1]).toBe(18_420);
    }],
    ["POST", "/api/collectors/col_l2/run", {}, (v) => {
      expect(v).toMatchObject({ id: "col_l2", status: "ok", message: "HTTP 200 · 176ms", values: { up: 1, latency_ms: 176 } });
    }],
    ["GET", "/api/metrics?project=prj_beidou", undefined, (v) => expect(v).toEqual(["gw.qps", "gw.error_pct", "srv.sh2.cpu_pct", "srv.sh2.mem_pct", "srv.sh2.disk_pct", "srv.sh2.disk_free_gb", "ctr.b2.cpu_pct", "ctr.b2.mem_mb", "ctr.b2.net_rx_mb_total", "ctr.b2.net_tx_mb_total"])],
    ["GET", "/api/metrics?project=prj_lingxi&metric=cdn.visits_5m&range=7d&points=100", undefined, (v) => {
      expect(v).toHaveLength(96); // 2016 points in runs of 21
      expect(v[0].t).toBeGreaterThan(NOW - 168 * 3600);
    }],
    // Plain reads know 1 h, 7 d and otherwise 24 h: 288 points thin to 144.
    ["GET", "/api/metrics?project=prj_lingxi&metric=api.latency_ms&range=30d", undefined, (v) => expect(v).toHaveLength(144)],
    ["GET", "/api/metrics?project=prj_lingxi&metric=cdn.visits_5m&display=daily", undefined, (v) => {
      expect(v).toMatchObject({ mode: "interval", usageBucketMinutes: 5, from: utc8Midnight(NOW), to: NOW });
      expect(v.points).toHaveLength(12 * 12 + 1);
      expect(v.total).toBe(Math.round(v.points.reduce((s: number, p: any) => s + p.v, 0) * 10) / 10);
    }],
    ["GET", "/api/projects/prj_lingxi/resources/res_l1/cdn-usage?range=7d", undefined, (v) => {
      expect(v).toMatchObject({ step: 3600, range: "7d", ranges: ["today", "yesterday", "24h", "7d"] });
      expect(v.metrics.map((m: any) => m.metric)).toEqual(["traffic", "bandwidth", "request", "inbound"]);
      expect(v).not.toHaveProperty("area");
      expect(v.end - v.start).toBe(7 * 86_400);
    }],
    ["GET", "/api/projects/prj_chaoxi/resources/res_c1/usage", undefined, (v) => {
      expect(v).toMatchObject({ range: "today", area: "china", step: 300 });
      expect(v.series.flux_hitrate.value).toBeGreaterThan(80);
      expect(v.series.traffic.points.every((p: any) => p.t <= NOW)).toBe(true);
    }],
    ["GET", "/api/projects/prj_lingxi/resources/res_l4/usage", undefined, (v) => expect(v).toEqual({})],
    ["GET", "/api/boards/overview?range=7d", undefined, (v) => {
      expect(v[0].data.breakdown).toMatchObject({ step: 86_400, from: utc8Midnight(NOW) - 144 * 3600 });
      expect(v[0].data.breakdown.sources[0].values).toHaveLength(7);
    }],
    ["GET", "/api/boards/overview?range=1h", undefined, (v) => expect(v[0].data.breakdown.step).toBe(300)],
    ["GET", "/api/boards/prj_chaoxi", undefined, (v) => {
      const c4 = v.find((w: any) => w.id === "c4");
      expect(c4.data).toMatchObject({ range: "6h", from: NOW - 6 * 3600 });
      expect(v.find((w: any) => w.id === "c1").title).toBe("24h 请求数");
    }],
    ["GET", "/api/settings", undefined, (v) =>
      expect(v).toMatchObject({ engine: "auto", defaultInterval: 300, instanceName: "corvane-hk", updateAPI: 1, version: "demo", usageCurve: "interval", approvalMode: "yolo", model: "demo-chat", hasApiKey: true })],
    ["POST", "/api/settings/models/discover", { modelProtocol: "nope", baseUrl: "https://llm.example.com" }, (v) =>
      expect(v).toEqual({ models: ["demo-chat", "demo-reasoner", "demo-mini"], baseUrl: "https://llm.example.com" })],
    ["GET", "/api/agent/status", undefined, (v) => expect(v).toMatchObject({ engine: "omp", ompVersion: "omp 19.7.1", installing: false })],
    ["GET", "/api/channels", undefined, (v) => {
      expect(v.map((c: any) => [c.type, c.name, c.minSeverity])).toEqual([["bark", "我的 iPhone", "warning"], ["feishu", "运维飞书群", "critical"]]);
      expect(v[1].config.webhook).toBe("••••");
    }],
    ["POST", "/api/channels/chn_bark/test?preview=1", {}, (v) => expect(v).toEqual({ demo: true, sent: false })],
    ["GET", "/api/external-agent/keys", undefined, (v) => {
      expect(v.keys).toEqual([]);
      expect(v.credentials[0]).toEqual({ id: "ingest:prj_lingxi", name: "灵犀写作 · 项目上报", kind: "ingest", target: "prj_lingxi" });
    }],
    ["GET", "/api/update", undefined, (v) => expect(v).toMatchObject({ phase: "idle", current: "demo", available: true, latest: "demo.2" })],
    ["GET", "/api/repository-links", undefined, (v) =>
      expect(v.map((r: any) => [r.projectId, r.id, r.sha, r.version])).toEqual([["prj_lingxi", "api", "72c4ef1", "v2.4.2"], ["prj_lingxi", "web", "614a293", "v2.4.1"]])],
    ["GET", "/api/shared-boards", undefined, (v) => expect(v.map((b: any) => [b.title, b.path])).toEqual([["灵犀写作 · 运行状态", "/status#demo_sample"]])],
    ["POST", "/api/public/status", { token: "demo_sample" }, (v) => {
      expect(v.title).toBe("灵犀写作 · 运行状态");
      expect(v.servers[0].host).toBe("203.0.*.*");
      expect(v.services[0].days).toHaveLength(90);
      expect(v.graph.resources.every((r: any) => r.endpoint === "")).toBe(true);
      expect(v.cards.map((c: any) => c.id)).toEqual(["w1", "w2", "w5", "w8", "tile:api.latency_ms"]);
      expect(v.logs).toHaveLength(14);
    }],
    ["GET", "/api/agent/sessions?project=&limit=12", undefined, (v) => expect(v.map((s: any) => s.title)).toEqual(["检查项目运行状况", "接入潮汐短链", "整理服务器清单"])],
    ["GET", "/api/no/such/path", undefined, (v) => expect(v).toEqual([])],
    ["DELETE", "/api/no/such/path", undefined, (v) => expect(v).toEqual({ ok: true, demo: true })],
    ["POST", "/api/alerts/alt_1/ack", {}, (v) => expect(v).toEqual({ ok: true })],
    ["GET", "/api/projects/prj_nope", undefined, "项目不存在"],
    ["POST", "/api/projects/prj_nope/live", {}, "项目不存在"],
    ["GET", "/api/boards/prj_nope", undefined, "项目不存在"],
    ["GET", "/api/servers/srv_nope", undefined, "服务器不存在"],
    ["POST", "/api/servers/srv_nope/live", {}, "服务器不存在"],
    ["POST", "/api/external-agent/keys/key_nope/reveal", {}, "密钥不存在"],
    ["DELETE", "/api/external-agent/keys/key_nope", undefined, "密钥不存在"],
    ["PATCH", "/api/resources/res_nope", { endpoint: "x" }, "资源不存在"],
    ["GET", "/api/collectors/col_nope/history", undefined, "采集器不存在"],
    ["POST", "/api/collectors/col_nope/run", {}, "采集器不存在"],
    ["POST", "/api/public/status", { token: "demo_nope" }, "看板不存在或已停止分享"],
    ["POST", "/api/public/status", {}, "看板不存在或已停止分享"],
    ["GET", "/api/agent/sessions/ses_nope", undefined, "会话不存在"],
  ];
  test.each(rules)("%s %s", async (method, path, body, expected) => {
    if (typeof expected === "string") {
      const err = await svc.request(method, path, body).catch((e) => e);
      expect(err).toBeInstanceOf(RequestError);
      expect(err).toMatchObject({ message: expected, status: 404 });
    } else {
      expected(await svc.request(method, path, body));
    }
  });
});

describe("changes in memory", () => {
  test("new ids share one counter across kinds", async () => {
    const svc = make();
    const p: any = await svc.request("POST", "/api/projects", { name: " 新项目 ", description: "" });
    expect(p).toMatchObject({ id: "prj_1", name: " 新项目 ", order: 4, tags: [], memory: "" });
    const ch: any = await svc.request("POST", "/api/channels", { type: "bark", name: "b", config: { key: "secret-key" }, minSeverity: "info" });
    expect(ch).toMatchObject({ id: "chn_2", enabled: true, config: { key: "••••" } });
    const chart: any = await svc.request("POST", "/api/projects/overview/widgets", { type: "chart", title: "总流量", size: "lg", config: { series: [{ project: "prj_mira", metric: "eo.visits_5m", label: "访问" }] } });
    expect(chart).toMatchObject({ id: "wdg_3", projectId: "" });
    expect(chart.data.series[0].points.length).toBeGreaterThan(100);
    const src: any = await svc.request("POST", "/api/projects/prj_1/sources", { name: "GitHub 仓库统计", prefix: "github.", interval: 3600, command: "echo 1", confirmed: true });
    expect(src).toEqual({ id: "col_4", status: "ok", values: { stars: 123 } });
    const key: any = await svc.request("POST", "/api/external-agent/keys", { name: "codex", scope: "panel", credentials: [] });
    expect(key.id).toBe("key_5");
    expect(Date.parse(key.expiresAt) - Date.parse(key.createdAt)).toBe(30 * 86_400_000);

    const ov: any = await svc.request("GET", "/api/overview");
    expect(ov.projects[4]).toMatchObject({ status: "unknown", project: { id: "prj_1" } });
    expect(ov.board.map((w: any) => w.id)).toEqual(["ov-usage", "wdg_3"]);
    expect(await svc.request("GET", "/api/metrics?project=prj_1")).toEqual(["github.stars"]);
    expect(await svc.request("POST", "/api/external-agent/keys/key_5/reveal", {})).toEqual({ token: "cvsk_demo_key_5" });
    const script: any = await svc.request("POST", "/api/channels", { type: "script", name: "s", config: { endpoint: "https://hook.example.com", code: "x" }, secrets: { token: "t0p" } });
    expect(script).toMatchObject({ enabled: false, config: { endpoint: "https://hook.example.com" }, secrets: { token: "••••" } });
    await svc.request("PATCH", "/api/channels/" + script.id, { secrets: { token: "" } });
    expect(((await svc.request("GET", "/api/channels")) as any[]).find((c) => c.id === script.id).secrets).toEqual({});
  });

  test("acknowledging and closing an alert change it in memory and the firing counts follow", async () => {
    const svc = make();
    const firing = async () => ((await svc.request("GET", "/api/alerts?status=firing")) as unknown[]).length;
    expect(await firing()).toBe(2);
    await svc.request("POST", "/api/alerts/alt_1/ack", {});
    expect(await firing()).toBe(1);
    const overview: any = await svc.request("GET", "/api/overview");
    expect(overview.kpi.openAlerts).toBe(1);
    await svc.request("POST", "/api/alerts/alt_2/resolve", {});
    expect(await firing()).toBe(0);
    const all: any[] = (await svc.request("GET", "/api/alerts")) as any[];
    expect(all.find((a) => a.id === "alt_1").status).toBe("acked");
    expect(all.find((a) => a.id === "alt_2")).toMatchObject({ status: "resolved", resolvedAt: expect.any(String) });
  });

  test("a project can be renamed, its memory rewritten and the project deleted", async () => {
    const svc = make();
    const changed: any = await svc.request("PATCH", "/api/projects/prj_chaoxi", { name: "潮汐短链 Pro", description: "" });
    expect(changed).toMatchObject({ id: "prj_chaoxi", name: "潮汐短链 Pro", description: "", tags: ["工具"] });
    await svc.request("PATCH", "/api/projects/prj_lingxi", { memory: "<!-- source: a -->\n# 新手册" });
    const detail: any = await svc.request("GET", "/api/projects/prj_lingxi");
    expect(detail.summary.project.memory).toBe("<!-- source: a -->\n# 新手册");
    expect(detail.summary.project.name).toBe("灵犀写作");

    // prj_lingxi shares the server resource res_l6 with prj_beidou: it stays for beidou.
    expect(await svc.request("DELETE", "/api/projects/prj_lingxi")).toEqual({ ok: true });
    const ov: any = await svc.request("GET", "/api/overview");
    expect(ov.projects.map((p: any) => p.project.name)).toEqual(["潮汐短链 Pro", "北斗 API 网关", "Mira 官网"]);
    expect(ov.kpi).toMatchObject({ projects: 3, projectStatus: { ok: 2, warn: 1 }, openAlerts: 1, collectors: { total: 7 } });
    expect(ov.projects[1].resources.map((r: any) => r.id)).toContain("res_l6");
    expect(ids(ov.alerts)).toEqual(["alt_2"]);
    expect(await svc.request("GET", "/api/tasks?project=prj_lingxi")).toEqual([]);
    expect(await svc.request("GET", "/api/metrics?project=prj_lingxi")).toEqual([]);
    for (const [method, path] of [["GET", "/api/projects/prj_lingxi"], ["PATCH", "/api/projects/prj_lingxi"], ["DELETE", "/api/projects/prj_lingxi"]] as const) {
      await expect(svc.request(method, path, {})).rejects.toMatchObject({ message: "项目不存在", status: 404 });
    }
  });

  test("a stored view override replaces title and view and answers its inputs as series", async () => {
    const svc = make();
    const view = { code: "function Widget({ ctx }) { return null }", inputs: [{ project: "prj_beidou", metric: "gw.qps", label: "QPS" }] };
    expect(await svc.request("PATCH", "/api/widgets/w1", { view, title: "访问总量", expectedUpdatedAt: "x" })).toEqual({ ok: true });
    const detail: any = await svc.request("GET", "/api/projects/prj_lingxi?range=24h");
    const w1 = detail.board.find((w: any) => w.id === "w1");
    expect(w1.title).toBe("访问总量");
    expect(w1.config).toMatchObject({ metric: "cdn.visits_5m", view });
    expect(w1.data.inputs[0]).toMatchObject({ project: "prj_beidou", metric: "gw.qps", label: "QPS" });
    expect(w1.data.inputs[0].points).toHaveLength(144);
    expect(w1.data.value).toBeGreaterThan(0);
    const ov: any = await svc.request("GET", "/api/overview");
    expect(ov.projects[0].pinnedData[0].title).toBe("访问总量");
    // An empty view restores the built-in display.
    await svc.request("PATCH", "/api/widgets/w1", { view: {} });
    const again: any = await svc.request("GET", "/api/boards/prj_lingxi");
    expect(again.find((w: any) => w.id === "w1")).toMatchObject({ title: "访问总量", config: { view: {} } });
    expect(again.find((w: any) => w.id === "w1").data).not.toHaveProperty("inputs");
  });

  test("a view saved from a range board keeps the stat's full title unless it was renamed", async () => {
    const svc = make();
    const titles = async () => {
      const board: any = await svc.request("GET", "/api/projects/prj_lingxi?range=7d");
      const ov: any = await svc.request("GET", "/api/overview");
      return [board.board.find((w: any) => w.id === "w1").title, ov.projects[0].pinnedData.find((w: any) => w.id === "w1").title];
    };
    expect(await titles()).toEqual(["访问次数", "24h 访问次数"]);
    // The editor sends back the title it was shown on the range board.
    await svc.request("PATCH", "/api/widgets/w1", { view: { height: 160 }, title: "访问次数" });
    expect(await titles()).toEqual(["访问次数", "24h 访问次数"]);
    await svc.request("PATCH", "/api/widgets/w1", { view: {}, title: "24h 访问人次" });
    expect(await titles()).toEqual(["访问人次", "24h 访问人次"]);
    await svc.request("PATCH", "/api/widgets/w1", { view: {}, title: "访问人次" });
    expect(await titles()).toEqual(["访问人次", "24h 访问人次"]);
    await svc.request("PATCH", "/api/widgets/w1", { view: {}, title: "今日访问" });
    expect(await titles()).toEqual(["今日访问", "今日访问"]);
  });

  test("preview answers the widget's data with its inputs, or only series for an unknown id", async () => {
    const svc = make();
    const view = { inputs: [{ project: "prj_lingxi", metric: "cdn.visits_5m", label: "访问" }] };
    const known: any = await svc.request("POST", "/api/widgets/preview", { id: "w5", range: "30d", view });
    expect(known.series[0].metric).toBe("cdn.visits_5m");
    expect(known.inputs[0].points.length).toBeLessThanOrEqual(400);
    expect(known.inputs[0].points.length).toBeGreaterThan(300);
    const unknown: any = await svc.request("POST", "/api/widgets/preview", { range: "24h", view });
    expect(Object.keys(unknown)).toEqual(["series"]);
    expect(unknown.series[0].label).toBe("访问");
  });

  test("created charts and rankings can be deleted and rankings changed; fixed charts stay", async () => {
    const svc = make();
    const rk: any = await svc.request("POST", "/api/projects/prj_lingxi/widgets", {
      type: "ranking",
      title: "服务器访问排行",
      size: "lg",
      order: 14,
      config: { series: [{ label: "A", metric: "cdn.visits_5m" }, { label: "B", metric: "nope" }], agg: "sum", range: "24h" },
    });
    expect(rk.data).toMatchObject({ count: 1, missing: 1, rows: [{ label: "A", share: 100 }] });
    await svc.request("PATCH", "/api/widgets/" + rk.id, { title: "改名", config: { collector_id: "col_l1", limit: 3 } });
    let board: any = await svc.request("GET", "/api/boards/prj_lingxi");
    expect(board.find((w: any) => w.id === rk.id)).toMatchObject({ title: "改名", data: { count: 6, total: 4066 } });
    await svc.request("DELETE", "/api/widgets/" + rk.id);
    await svc.request("DELETE", "/api/widgets/demo-paths");
    await svc.request("DELETE", "/api/widgets/w5");
    board = await svc.request("GET", "/api/boards/prj_lingxi");
    expect(ids(board)).not.toContain(rk.id);
    expect(ids(board)).not.toContain("demo-paths");
    expect(ids(board)).toContain("w5");
  });

  test("the delivery store starts with the sample repositories and checks what it is given", async () => {
    const svc = make();
    const path = "/api/projects/prj_lingxi/delivery";
    const store: any = await svc.request("GET", path);
    expect(ids(store.repos)).toEqual(["api", "web"]);
    expect(ids(store.releases)).toEqual(["r3", "r2", "r1", "r0"]);
    // alt_1 fired 31,000 s ago: the last successful api release before it is r2.
    expect(store.tickets[0]).toMatchObject({ alertId: "alt_1", repoId: "api", deploymentId: "r2", status: "open", severity: "critical" });
    expect(store.tickets[0].prompt).toContain("故障前最近成功部署 72c4ef1 v2.4.2");
    for (const [body, message] of [
      [{ op: "bind", repo: {} }, "请填写仓库地址或目录"],
      [{ op: "bind", repo: { directory: "/srv/app" } }, "请选择服务器"],
      [{ op: "issue", ticket: { repoId: "api" } }, "请填写标题和证据，或选择告警"],
      [{ op: "update", id: store.tickets[0].id, ticket: { status: "resolved", resolution: " " } }, "请填写验证结果"],
    ] as const) {
      await expect(svc.request("POST", path, body)).rejects.toMatchObject({ message, status: 400 });
    }
    expect(await svc.request("GET", "/api/projects/prj_mira/delivery")).toEqual({ repos: [], releases: [], tickets: [] });
  });

  test("settings take only the known values", async () => {
    const svc = make();
    const s: any = await svc.request("PATCH", "/api/settings", { approvalMode: "never", usageCurve: "cumulative", usageBucketMinutes: 7, thinkingLevel: "high", modelApiKey: "sk-1" });
    expect(s).toMatchObject({ approvalMode: "yolo", usageCurve: "cumulative", usageBucketMinutes: 5, thinkingLevel: "high", hasApiKey: true });
    expect(JSON.stringify(s)).not.toContain("sk-1");
    const ov: any = await svc.request("GET", "/api/overview");
    expect(ov.board[0].data).not.toHaveProperty("usageBucketMinutes");
    expect(ov.board[0].data.usageCurve).toBe("cumulative");
  });

  test("the simulated server update runs through its phases", async () => {
    let now = NOW_MS;
    const svc = make(memoryStorage(), () => now);
    expect(await svc.request("POST", "/api/update", { version: "demo.2" })).toMatchObject({ phase: "downloading", message: "正在下载安装包…", available: false });
    now += 2000;
    expect(await svc.request("GET", "/api/update")).toMatchObject({ phase: "restarting", message: "正在重启服务…", current: "demo" });
    now += 1500;
    expect(await svc.request("GET", "/api/update?check=1")).toMatchObject({ phase: "done", message: "演示升级已完成", current: "demo.2", target: "demo.2" });
  });

  test("answers are copies: changing one does not change the next", async () => {
    const svc = make();
    const first: any = await svc.request("GET", "/api/alerts");
    first[0].title = "changed";
    expect(((await svc.request("GET", "/api/alerts")) as any[])[0].title).toBe("任务失败：用户画像刷新");
  });

  test.each([
    [0, 119, 120],
    [0.5, 199, 200],
    [0.9999, 279, 280],
  ])("by default a draw of %s answers after %d and by %d ms", async (draw, early, late) => {
    vi.useFakeTimers();
    const random = vi.spyOn(Math, "random").mockReturnValue(draw);
    try {
      const svc = createDemoService({ now: () => NOW_MS, storage: memoryStorage() });
      let done = false;
      void svc.request("GET", "/api/ping").then(() => (done = true));
      await vi.advanceTimersByTimeAsync(early - 1);
      expect(done).toBe(false);
      await vi.advanceTimersByTimeAsync(late - early + 1);
      expect(done).toBe(true);
    } finally {
      random.mockRestore();
      vi.useRealTimers();
    }
  });

  test("the delay comes from the options", async () => {
    vi.useFakeTimers();
    try {
      const svc = createDemoService({ now: () => NOW_MS, delay: () => 200, storage: memoryStorage() });
      let done = false;
      void svc.request("GET", "/api/ping").then(() => (done = true));
      await vi.advanceTimersByTimeAsync(199);
      expect(done).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(done).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("shared boards", () => {
  const board = { title: "对外状态", projectId: "prj_chaoxi", origin: "", enabled: true, architecture: false, tasks: false, widgetIds: ["c1"], serverIds: [], collectorIds: ["col_c2"], tiles: [] };
  const list = async (svc: ReturnType<typeof make>) => (await svc.request("GET", "/api/shared-boards")) as any[];

  test("boards survive a reload; links follow the sharing state", async () => {
    const storage = memoryStorage();
    const svc = make(storage);
    const saved: any = await svc.request("POST", "/api/shared-boards", { op: "save", board });
    expect(saved.id).toMatch(/^shb_\d+$/);
    expect(saved.path).toMatch(/^\/status#demo_\d+$/);

    const reloaded = make(storage);
    expect((await list(reloaded)).map((b) => b.title)).toEqual(["灵犀写作 · 运行状态", "对外状态"]);
    const token = saved.path.slice("/status#".length);
    expect(await reloaded.request("POST", "/api/public/status", { token })).toMatchObject({ title: "对外状态", graph: null, logs: [] });

    // The counter restarts with the page, but a new link must not reuse a stored one.
    await reloaded.request("POST", "/api/shared-boards", { op: "rotate", id: saved.id });
    const rotated = (await list(reloaded)).find((b) => b.id === saved.id);
    expect(rotated.path).not.toBe(saved.path);
    await expect(reloaded.request("POST", "/api/public/status", { token })).rejects.toThrow("看板不存在或已停止分享");
    const other: any = await reloaded.request("POST", "/api/shared-boards", { op: "save", board: { ...board, title: "第二块" } });
    expect(new Set((await list(reloaded)).map((b) => b.id)).size).toBe(3);
    expect(other.path).not.toBe(rotated.path);

    await reloaded.request("POST", "/api/shared-boards", { op: "disable", id: saved.id });
    expect((await list(reloaded)).find((b) => b.id === saved.id)).toMatchObject({ enabled: false, path: "" });
    await reloaded.request("POST", "/api/shared-boards", { op: "save", board: { ...rotated, enabled: true, path: "" } });
    expect((await list(reloaded)).find((b) => b.id === saved.id).path).toMatch(/^\/status#demo_/);

    await reloaded.request("POST", "/api/shared-boards", { op: "design", id: saved.id, board: { design: { width: 1600 } } });
    expect((await list(reloaded)).find((b) => b.id === saved.id)).toMatchObject({ title: "对外状态", design: { width: 1600 } });

    await reloaded.request("POST", "/api/shared-boards", { op: "delete", id: saved.id });
    expect((await list(make(storage))).map((b) => b.title)).toEqual(["灵犀写作 · 运行状态", "第二块"]);
  });

  test.each([
    ["not JSON", "{oops"],
    ["an object", '{"a":1}'],
    ["null", "null"],
  ])("stored garbage (%s) reads as no boards", async (_what, value) => {
    const storage = memoryStorage();
    storage.setItem(SHARES_KEY, value);
    const svc = make(storage);
    expect(await list(svc)).toEqual([]);
    await svc.request("POST", "/api/shared-boards", { op: "save", board });
    expect(JSON.parse(storage.getItem(SHARES_KEY)!)).toHaveLength(1);
  });

  test("turning the task log on or changing the origin issues a new link", async () => {
    const svc = make();
    const saved: any = await svc.request("POST", "/api/shared-boards", { op: "save", board });
    const withTasks: any = await svc.request("POST", "/api/shared-boards", { op: "save", board: { ...saved, tasks: true } });
    expect(withTasks.path).not.toBe(saved.path);
    const same: any = await svc.request("POST", "/api/shared-boards", { op: "save", board: { ...withTasks, title: "新名字" } });
    expect(same.path).toBe(withTasks.path);
    const moved: any = await svc.request("POST", "/api/shared-boards", { op: "save", board: { ...same, origin: "https://status.example.com" } });
    expect(moved.path).not.toBe(same.path);
  });
});

describe("event bus", () => {
  test("a prompt's events reach the session stream; the live stream stays silent", async () => {
    vi.useFakeTimers();
    try {
      const svc = make();
      const live = vi.fn();
      svc.subscribe("/api/stream", live);
      const created: any = await svc.request("POST", "/api/agent/sessions", { projectId: "prj_lingxi" });
      const events: any[] = [];
      const stop = svc.subscribe("/api/agent/sessions/" + created.id + "/stream", (m) => events.push(m));
      await svc.request("POST", "/api/agent/sessions/" + created.id + "/prompt", { text: "哪些项目有异常？" });
      expect(events.map((e) => e.type)).toEqual(["item", "status"]);
      await vi.advanceTimersByTimeAsync(20_000);
      expect(events.at(-1)).toEqual({ type: "status", data: { busy: false } });
      stop();
      const t: any = await svc.request("GET", "/api/agent/sessions/" + created.id + "?turns=6");
      expect(t.session).toMatchObject({ title: "哪些项目有异常？" });
      expect(t.session.items.map((i: any) => i.role)).toEqual(["user", "thinking", "tool", "assistant"]);
      expect(live).not.toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });
});
