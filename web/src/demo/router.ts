import { agentRequest } from "./agent";
import {
  chartData,
  metricNames,
  overview,
  overviewBoard,
  projectBoard,
  projectDetail,
  projectSummary,
  rankingData,
  serverRecord,
  seriesOf,
  widgetData,
  allWidgets,
  rangeTitle,
} from "./boards";
import { cdnUsage } from "./cdn";
import { deliveryOperation, repositoryLinks } from "./delivery";
import { fail } from "./errors";
import { dayCounter, lastValue, rangeHours, recentPoints, utc8Midnight } from "./reads";
import { INGEST_TOKEN, MASK, type Channel, type Collector, type Json, type Project, type Widget } from "./records";
import { round1, type Point } from "./series";
import { shareOperation } from "./shares";
import { iso, type World } from "./world";

export type Method = "GET" | "POST" | "PATCH" | "DELETE";

export type Req = {
  world: World;
  method: Method;
  path: string;
  segs: string[];
  query: URLSearchParams;
  body: Json;
};

type Rule = { when: (r: Req) => boolean; answer: (r: Req) => unknown };

export const KEY_PREFIX = "cvsk_demo_";
const MODELS: Record<string, string[]> = {
  openai: ["demo-chat", "demo-reasoner", "demo-mini"],
  responses: ["demo-chat", "demo-reasoner"],
  anthropic: ["demo-sonnet", "demo-haiku"],
  gemini: ["demo-pro", "demo-flash"],
};

const text = (v: unknown) => (typeof v === "string" ? v : "");
const obj = (v: unknown): Json => (v && typeof v === "object" && !Array.isArray(v) ? (v as Json) : {});

/** Path segments: the non-empty parts between "/" of the path before "?". */
export function parsePath(path: string): { segs: string[]; query: URLSearchParams } {
  const at = path.indexOf("?");
  const bare = at < 0 ? path : path.slice(0, at);
  return {
    segs: bare.split("/").filter(Boolean).map((s) => {
      try {
        return decodeURIComponent(s);
      } catch {
        return s;
      }
    }),
    query: new URLSearchParams(at < 0 ? "" : path.slice(at + 1)),
  };
}

/** Segment-pattern match: "*" is any one segment; a trailing "**" allows deeper paths. */
function is(r: Req, pattern: string, method?: Method | "non-GET"): boolean {
  if (method === "non-GET" ? r.method === "GET" : method && r.method !== method) return false;
  const p = pattern.split("/").filter(Boolean);
  const deep = p[p.length - 1] === "**";
  if (deep) p.pop();
  if (deep ? r.segs.length < p.length : r.segs.length !== p.length) return false;
  return p.every((s, i) => s === "*" || s === r.segs[i]);
}

function project(r: Req, id = r.segs[2]): Project {
  const p = r.world.records.projects.find((x) => x.id === id);
  if (!p) fail("项目不存在");
  return p!;
}

function server(r: Req) {
  const s = r.world.records.servers.find((x) => x.id === r.segs[2]);
  if (!s) fail("服务器不存在");
  return s!;
}

function serverDetail(r: Req) {
  const { world } = r;
  const s = server(r);
  const resourcesHere = (pid: string) =>
    world.records.resources.filter((res) => res.projectIds.includes(pid) && res.serverId === s.id && !["server", "cdn", "domain", "origin"].includes(res.kind));
  const projects = s.projectIds
    .map((pid) => world.records.projects.find((p) => p.id === pid))
    .filter((p) => p !== undefined)
    .map((p) => {
      const resources = resourcesHere(p!.id);
      const ids = new Set(resources.map((x) => x.id));
      return {
        id: p!.id,
        name: p!.name,
        status: world.health.get(p!.id) ?? "unknown",
        openAlerts: world.records.alerts.filter((a) => a.projectId === p!.id && a.status !== "resolved").length,
        resources,
        collectors: world.records.collectors.filter((c) => c.projectId === p!.id && ((c.resourceId && ids.has(c.resourceId)) || c.config.serverId === s.id)),
      };
    });
  const samples = world.records.collectors.filter((c) => c.type === "docker" && c.config.serverId === s.id);
  return { server: serverRecord(world, s), projects, samples };
}

function newWidget(r: Req, type: string): Widget {
  const { world, body } = r;
  const overviewBoardPath = r.segs[2] === "overview";
  const projectId = overviewBoardPath ? "" : project(r).id;
  const siblings = allWidgets(world).filter((w) => w.projectId === projectId);
  const order = typeof body.order === "number" ? body.order : siblings.reduce((m, w) => Math.max(m, w.order), -1) + 1;
  const w: Widget = {
    id: "wdg_" + world.nextId(),
    projectId,
    title: text(body.title) || (type === "ranking" ? "排行列表" : "图表"),
    type,
    size: text(body.size) || "lg",
    pinned: false,
    order,
    config: obj(body.config),
    data: {},
    updatedAt: iso(world.nowSec()),
  };
  world.created.push(w);
  return w;
}

function channelWrite(r: Req): Channel {
  const { world, body, segs } = r;
  const list = world.records.channels;
  const existing = segs[2] ? list.find((c) => c.id === segs[2]) : undefined;
  const type = text(body.type) || existing?.type || "webhook";
  const script = type === "script";
  const config: Record<string, string> = { ...(existing?.config ?? {}) };
  if (body.config !== undefined) {
    for (const [k, v] of Object.entries(obj(body.config))) {
      const value = typeof v === "string" ? v : v == null ? "" : String(v);
      // Settings of the vendor kinds may hold keys and addresses with tokens: keep them masked only.
      config[k] = script || !value || value === MASK ? value : MASK;
    }
  }
  let secrets = existing?.secrets;
  if (script && body.secrets !== undefined) {
    secrets = { ...(secrets ?? {}) };
    for (const [k, v] of Object.entries(obj(body.secrets))) {
      if (v === "" || v == null) delete secrets[k];
      else secrets[k] = MASK;
    }
  }
  const ch: Channel = {
    id: existing?.id ?? "chn_" + world.nextId(),
    name: body.name !== undefined ? text(body.name) : existing?.name ?? "",
    type,
    projectId: body.projectId !== undefined ? text(body.projectId) : existing?.projectId ?? "",
    config,
    minSeverity: text(body.minSeverity) || existing?.minSeverity || "warning",
    enabled: typeof body.enabled === "boolean" ? body.enabled : existing ? existing.enabled : !script,
    lastError: existing?.lastError ?? "",
  };
  if (script) ch.secrets = secrets ?? {};
  if (existing?.lastSentAt) ch.lastSentAt = existing.lastSentAt;
  if (existing) list[list.indexOf(existing)] = ch;
  else list.push(ch);
  return ch;
}

function settingsAnswer(world: World) {
  const s = world.records.settings;
  return {
    ...s,
    engine: "auto",
    defaultInterval: 300,
    instanceName: "corvane-hk",
    publicUrl: "",
    detectedUrl: "https://corvane.example.com",
    ompPath: "/usr/local/bin/omp",
    updateAPI: 1,
    version: "demo",
  };
}

function applySettings(world: World, body: Json) {
  const s = world.records.settings;
  if (["yolo", "write", "always-ask"].includes(text(body.approvalMode))) s.approvalMode = text(body.approvalMode);
  if (["cumulative", "interval"].includes(text(body.usageCurve))) s.usageCurve = text(body.usageCurve);
  if ([5, 15, 30, 60].includes(Number(body.usageBucketMinutes))) s.usageBucketMinutes = Number(body.usageBucketMinutes);
  if (["openai", "responses", "anthropic", "gemini"].includes(text(body.modelProtocol))) s.modelProtocol = text(body.modelProtocol);
  if (typeof body.modelBaseUrl === "string") s.modelBaseUrl = body.modelBaseUrl.trim();
  if (typeof body.model === "string") s.model = body.model.trim();
  if (Array.isArray(body.models)) s.models = body.models.filter((m): m is string => typeof m === "string");
  if (["off", "low", "medium", "high"].includes(text(body.thinkingLevel))) s.thinkingLevel = text(body.thinkingLevel);
  // The key itself is never kept, only the fact that one was given.
  if (text(body.modelApiKey).trim()) s.hasApiKey = true;
}

export function updateStatus(world: World) {
  const started = world.update.startedAt;
  const elapsed = started === null ? -1 : world.nowMs() - started;
  const phase = elapsed < 0 ? "idle" : elapsed < 1600 ? "downloading" : elapsed < 3400 ? "restarting" : "done";
  const message = { idle: "", downloading: "正在下载安装包…", restarting: "正在重启服务…", done: "演示升级已完成" }[phase];
  return { current: phase === "done" ? "demo.2" : "demo", latest: "demo.2", target: "demo.2", available: started === null, phase, message };
}

function externalKeys(r: Req): unknown {
  const { world, method, body, segs } = r;
  if (segs.length === 3) {
    if (method === "GET") {
      return {
        keys: world.keys,
        credentials: world.records.projects.map((p) => ({ id: "ingest:" + p.id, name: p.name + " · 项目上报", kind: "ingest", target: p.id })),
      };
    }
    if (method === "POST") {
      const created = world.nowSec();
      const key = {
        id: "key_" + world.nextId(),
        name: text(body.name).trim(),
        scope: body.scope === "panel" ? "panel" : "ops",
        credentials: Array.isArray(body.credentials) ? body.credentials.filter((c) => typeof c === "string") : [],
        createdAt: iso(created),
        expiresAt: iso(created + 30 * 86_400),
      };
      world.keys.push(key);
      return key;
    }
    return { ok: true, demo: true };
  }
  const id = segs[3];
  const index = world.keys.findIndex((k) => k.id === id);
  if (index < 0) fail("密钥不存在");
  if (method === "DELETE") {
    world.keys.splice(index, 1);
    return { ok: true };
  }
  return { token: KEY_PREFIX + id };
}

const containerSeries = (pts: (key: string) => Point[]) => ({
  cpu_pct: pts("cpu_pct"),
  mem_mb: pts("mem_mb"),
  net_rx_mb_total: pts("net_rx_mb_total"),
  net_tx_mb_total: pts("net_tx_mb_total"),
});

function collectorOf(r: Req): Collector {
  const c = r.world.records.collectors.find((x) => x.id === r.segs[2]);
  if (!c) fail("采集器不存在");
  return c!;
}

/** "Run now": the collector reports what it last saw, as of this moment. */
function collectorRun(r: Req) {
  const col = collectorOf(r);
  col.lastRun = iso(r.world.nowSec());
  return { id: col.id, status: col.status, message: col.message, durationMs: col.lastDurationMs, values: col.lastValues ?? {} };
}

function collectorHistory(r: Req) {
  const { world } = r;
  const col = collectorOf(r);
  const hours = rangeHours(r.query.get("range") ?? "24h");
  const now = world.nowSec();
  const pts = (key: string) => (col.metricPrefix ? recentPoints(world.points(col.projectId, col.metricPrefix + key), now, hours) : []);
  const mem = pts("mem_pct");
  const serverId = text(col.config.serverId);
  const srv = world.records.servers.find((s) => s.id === serverId);
  const proj = world.records.projects.find((p) => p.id === col.projectId);
  const monitor = world.records.servers.find((s) => s.monitorCollectorId === col.id);
  return {
    ...col,
    collector: col,
    monitor: monitor ? serverRecord(world, monitor).monitor : undefined,
    host: srv?.host ?? "",
    project: proj?.name ?? "",
    container: text(col.config.container),
    series: col.type === "docker" ? containerSeries(pts) : {
      cpu_pct: pts("cpu_pct"),
      mem_pct: mem,
      mem_used_mb: mem.map((p) => ({ t: p.t, v: round1(p.v * 79.4) })),
      disk_pct: pts("disk_pct"),
      net_rx_kbps: pts("net_rx_kbps"),
      net_tx_kbps: pts("net_tx_kbps"),
    },
    logs: [{ at: col.lastRun, status: col.status, durationMs: col.lastDurationMs, message: col.message }],
  };
}

function resourceUsage(r: Req) {
  const { world, query } = r;
  const p = project(r);
  const res = world.records.resources.find((x) => x.id === r.segs[4] && x.projectIds.includes(p.id));
  if (!res) fail("资源不存在");
  const range = query.get("range");
  const metrics = Array.isArray(res!.detail?.metrics) ? (res!.detail!.metrics as Json[]) : [];
  if (r.segs[5] === "usage" && metrics.length) {
    const served = ["1h", "6h", "24h", "7d", "30d"].includes(range ?? "") ? range! : "24h";
    const hours = rangeHours(served);
    const now = world.nowSec();
    const series: Record<string, { points: unknown; value: number | null }> = {};
    for (const m of metrics) {
      const all = world.points(p.id, text(m.metric));
      series[text(m.metric)] = { points: recentPoints(all, now, hours), value: lastValue(all) };
    }
    return {
      metrics: metrics.map((m) => ({ metric: text(m.metric), label: text(m.label), unit: text(m.unit) })),
      series,
      title: text(res!.detail?.title) || "资源趋势",
      range: served,
      ranges: ["1h", "6h", "24h", "7d", "30d"],
      start: now - hours * 3600,
      end: now,
      fetchedAt: now,
    };
  }
  if (r.segs[5] === "cdn-usage" || res!.kind === "cdn" || res!.kind === "frontend") return cdnUsage(world.nowSec(), res!.provider === "edgeone", range);
  return {};
}

function topology(r: Req) {
  const { world } = r;
  const p = project(r);
  const w = allWidgets(world).find((x) => x.projectId === p.id && x.type === "resources" && x.config.topology);
  let topo = w ? JSON.parse(JSON.stringify(w.config.topology)) : null;
  const traffic: Record<string, string> = { prj_lingxi: "cdn.traffic_mb_5m", prj_mira: "eo.traffic_mb_5m" };
  if (traffic[p.id]) {
    if (topo) topo.daily_totals = false;
    else topo = { groups: [{ name: "网站", resource_ids: ["res_m1"], traffic_metric: traffic[p.id] }], links: [], traffic_unit: "MB", daily_totals: false };
  }
  const collectors = world.records.collectors
    .filter((c) => c.projectId === p.id)
    .map((c) => ({ id: c.id, name: c.name, resource_id: c.resourceId ?? "", server_id: text(c.config.serverId), type: c.type, enabled: c.enabled }));
  return { topology: topo, collectors };
}

function metrics(r: Req) {
  const { world, query } = r;
  const pid = query.get("project") ?? "";
  const metric = query.get("metric");
  const now = world.nowSec();
  if (!metric) return metricNames(world, pid);
  const points = world.points(pid, metric);
  if (query.get("display") === "daily") {
    const range = query.get("range");
    const midnight = utc8Midnight(now);
    const from = range ? now - rangeHours(range) * 3600 : midnight;
    const { usageCurve, usageBucketMinutes } = world.records.settings;
    const view = dayCounter(
      (points ?? []).filter((p) => p.t >= from && p.t <= now),
      usageCurve,
      usageBucketMinutes,
    );
    let today = 0;
    for (const p of points ?? []) if (p.t >= midnight && p.t <= now) today += p.v;
    return { ...view, from, to: now, total: round1(today) };
  }
  const range = query.get("range");
  const hours = range === "1h" ? 1 : range === "7d" ? 168 : 24;
  const m = Number(query.get("points"));
  return recentPoints(points, now, hours, m > 0 ? Math.floor(m) : 160);
}

function widgetChange(r: Req) {
  const { world, method, body } = r;
  const id = r.segs[2];
  if (body.view !== undefined && method !== "DELETE") {
    const prev = world.overrides.get(id);
    const w = allWidgets(world).find((x) => x.id === id);
    const stored = prev?.title ?? w?.title;
    let title = typeof body.title === "string" ? body.title : prev?.title;
    // The editor sends back the title it was shown; on a range board that is the shortened one.
    if (w && stored !== undefined && title !== stored && title === rangeTitle(w.type, stored)) title = prev?.title;
    world.overrides.set(id, { title, view: obj(body.view) });
    return { ok: true };
  }
  const made = world.created.findIndex((w) => w.id === id);
  const ranking = allWidgets(world).find((w) => w.id === id && w.type === "ranking");
  if (method === "DELETE") {
    if (made >= 0) world.created.splice(made, 1);
    else if (ranking) world.records.widgets.splice(world.records.widgets.indexOf(ranking), 1);
    return { ok: true };
  }
  if (ranking) {
    const { config, expectedUpdatedAt: _e, ...rest } = body;
    Object.assign(ranking, rest, { id: ranking.id, type: "ranking" });
    if (config !== undefined) ranking.config = obj(config);
    ranking.updatedAt = iso(world.nowSec());
  }
  return { ok: true };
}

function preview(r: Req) {
  const { world, body } = r;
  const range = text(body.range) || "24h";
  const hours = rangeHours(range);
  const inputs = seriesOf(world, obj(body.view).inputs, "", hours, 400).map(({ project, metric, label, points }) => ({ project, metric, label, points }));
  const w = allWidgets(world).find((x) => x.id === text(body.id));
  if (!w) return { series: inputs };
  return { ...widgetData(world, w, range), range, inputs };
}

function sources(r: Req) {
  const { world, body } = r;
  const p = project(r);
  const id = text(body.id) || "col_" + world.nextId();
  const prefix = text(body.prefix);
  const list = world.records.collectors;
  const existing = list.find((c) => c.id === id);
  const now = iso(world.nowSec());
  const values = { stars: 123 };
  const col = {
    id,
    projectId: p.id,
    name: text(body.name),
    type: "command",
    status: "ok",
    lastStatus: "ok",
    message: "示例数据",
    lastMessage: "示例数据",
    lastRun: now,
    interval: Number(body.interval) > 0 ? Number(body.interval) : 3600,
    enabled: true,
    metricPrefix: prefix,
    config: { command: text(body.command), editor: "source" },
    lastDurationMs: 380,
    lastValues: values,
    failCount: 0,
  };
  if (existing) list[list.indexOf(existing)] = { ...existing, ...col };
  else list.push(col);
  world.setSeries(p.id, prefix + "stars", [{ t: world.nowSec(), v: 123 }]);
  return { id, status: "ok", values };
}

/** Rename, describe, retag or rewrite the memory of a project; the page shows the change at once. */
function projectChange(r: Req): Project {
  const p = project(r);
  const { body } = r;
  if (typeof body.name === "string") p.name = body.name;
  if (typeof body.description === "string") p.description = body.description;
  if (typeof body.memory === "string") p.memory = body.memory;
  if (Array.isArray(body.tags)) p.tags = body.tags.filter((t): t is string => typeof t === "string");
  p.updatedAt = iso(r.world.nowSec());
  return p;
}

/** Removes the project with its collectors, widgets, metrics, tasks and alerts; shared resources stay. */
function projectDelete(r: Req) {
  const { world } = r;
  const p = project(r);
  const rec = world.records;
  const keep = <T extends { projectId: string }>(list: T[]) => list.splice(0, list.length, ...list.filter((x) => x.projectId !== p.id));
  rec.projects.splice(rec.projects.indexOf(p), 1);
  keep(rec.collectors);
  keep(rec.widgets);
  keep(world.created);
  keep(rec.tasks);
  keep(rec.alerts);
  for (const res of rec.resources) res.projectIds = res.projectIds.filter((id) => id !== p.id);
  rec.resources.splice(0, rec.resources.length, ...rec.resources.filter((res) => res.projectIds.length > 0));
  for (const s of rec.servers) s.projectIds = s.projectIds.filter((id) => id !== p.id);
  world.series().delete(p.id);
  world.health.delete(p.id);
  return { ok: true };
}

function live(r: Req, detail: Json, total: number) {
  const lastRun = iso(r.world.nowSec());
  return { ...detail, live: { total, fresh: total, lastRun } };
}

const rules: Rule[] = [
  { when: (r) => is(r, "/api/repository-links"), answer: (r) => repositoryLinks(r.world) },
  { when: (r) => is(r, "/api/projects/*/delivery"), answer: (r) => deliveryOperation(r.world, project(r), r.method, r.body) },
  { when: (r) => is(r, "/api/shared-boards"), answer: (r) => shareOperation(r.world, r.method, r.body) },
  { when: (r) => is(r, "/api/public/status"), answer: (r) => shareOperation(r.world, "POST", { op: "read", token: r.body.token }) },
  {
    when: (r) => is(r, "/api/projects/*/widgets", "POST") && r.body.type === "ranking",
    answer: (r) => {
      const w = newWidget(r, "ranking");
      return { ...w, data: rankingData(r.world, w, "24h") };
    },
  },
  { when: (r) => is(r, "/api/widgets/preview"), answer: preview },
  { when: (r) => is(r, "/api/projects/*/sources", "non-GET"), answer: sources },
  {
    when: (r) => is(r, "/api/projects/*/widgets", "POST") && r.body.type === "chart",
    answer: (r) => {
      const w = newWidget(r, "chart");
      return { ...w, data: { ...chartData(r.world, w.config, w.projectId, 24), range: "24h" } };
    },
  },
  { when: (r) => is(r, "/api/widgets/*", "non-GET"), answer: widgetChange },
  { when: (r) => is(r, "/api/external-agent/keys/**"), answer: externalKeys },
  {
    when: (r) => is(r, "/api/servers/*/live", "POST"),
    answer: (r) => {
      const d = serverDetail(r);
      const lastRun = iso(r.world.nowSec());
      const samples = d.samples.map((c) => ({ ...c, lastRun }));
      const srv = d.server as Json;
      if (srv.monitor) srv.monitor = { ...(srv.monitor as Json), lastRun };
      return live(r, { ...d, samples }, samples.length + (srv.monitor ? 1 : 0));
    },
  },
  { when: (r) => is(r, "/api/servers/*", "GET"), answer: serverDetail },
  {
    when: (r) => is(r, "/api/update"),
    answer: (r) => {
      if (r.method === "POST" && r.world.update.startedAt === null) r.world.update.startedAt = r.world.nowMs();
      return updateStatus(r.world);
    },
  },
  { when: (r) => is(r, "/api/ping"), answer: () => ({ app: "corvane", version: "demo", name: "demo" }) },
  { when: (r) => is(r, "/api/overview"), answer: (r) => overview(r.world) },
  {
    when: (r) => is(r, "/api/projects", "POST"),
    answer: (r) => {
      const { world, body } = r;
      const now = iso(world.nowSec());
      const p: Project = {
        id: "prj_" + world.nextId(),
        name: text(body.name),
        description: text(body.description),
        tags: [],
        order: world.records.projects.length,
        color: "",
        createdAt: now,
        updatedAt: now,
        ingestToken: INGEST_TOKEN,
        memory: "",
        memorySources: [],
      };
      world.records.projects.push(p);
      world.health.set(p.id, "unknown");
      return p;
    },
  },
  { when: (r) => is(r, "/api/projects/*", "PATCH"), answer: projectChange },
  { when: (r) => is(r, "/api/projects/*", "DELETE"), answer: projectDelete },
  { when: (r) => is(r, "/api/projects", "GET"), answer: (r) => [...r.world.records.projects].sort((a, b) => a.order - b.order).map((p) => projectSummary(r.world, p, false)) },
  {
    when: (r) => is(r, "/api/projects/*/live", "POST"),
    answer: (r) => {
      const p = project(r);
      const total = r.world.records.collectors.filter((c) => c.projectId === p.id && c.enabled && c.type !== "push").length;
      return live(r, projectDetail(r.world, p, normRange(r.query.get("range"))), total);
    },
  },
  { when: (r) => is(r, "/api/projects/*/resources/*/cdn-usage", "GET"), answer: resourceUsage },
  { when: (r) => is(r, "/api/projects/*/resources/*/usage", "GET"), answer: resourceUsage },
  { when: (r) => is(r, "/api/projects/*/topology", "GET"), answer: topology },
  { when: (r) => is(r, "/api/projects/*/**", "GET"), answer: (r) => projectDetail(r.world, project(r), normRange(r.query.get("range"))) },
  {
    when: (r) => is(r, "/api/boards/*"),
    answer: (r) => {
      const range = r.query.get("range");
      if (r.segs[2] === "overview") return overviewBoard(r.world, normRange(range));
      const p = project(r);
      return projectBoard(r.world, p.id, range === null ? null : normRange(range));
    },
  },
  {
    when: (r) => is(r, "/api/resources/*", "PATCH"),
    answer: (r) => {
      const res = r.world.records.resources.find((x) => x.id === r.segs[2]);
      if (!res) fail("资源不存在");
      const b = r.body;
      if (typeof b.serverId === "string") {
        if (b.serverId) res!.serverId = b.serverId;
        else delete res!.serverId;
      }
      if (typeof b.endpoint === "string") res!.endpoint = b.endpoint;
      if (b.detail !== undefined) res!.detail = obj(b.detail);
      return res;
    },
  },
  { when: (r) => is(r, "/api/collectors/*/history", "GET"), answer: collectorHistory },
  { when: (r) => is(r, "/api/collectors/*/run", "POST"), answer: collectorRun },
  { when: (r) => is(r, "/api/servers", "GET"), answer: (r) => r.world.records.servers.map((s) => serverRecord(r.world, s)) },
  {
    // Acknowledge and close change the demo's alert in memory, like every other demo change.
    when: (r) => is(r, "/api/alerts/*/ack", "POST") || is(r, "/api/alerts/*/resolve", "POST"),
    answer: (r) => {
      const alert = r.world.records.alerts.find((a) => a.id === r.segs[2]);
      if (!alert) return { ok: true, demo: true };
      const now = iso(r.world.nowSec());
      if (r.segs[3] === "resolve") {
        alert.status = "resolved";
        alert.resolvedAt = now;
      } else if (alert.status === "firing") {
        alert.status = "acked";
      }
      alert.updatedAt = now;
      return { ok: true };
    },
  },
  {
    when: (r) => is(r, "/api/alerts"),
    answer: (r) => {
      const status = r.query.get("status") ?? "";
      const list = r.world.records.alerts;
      if (!status) return list;
      return list.filter((a) => (status === "open" ? a.status !== "resolved" : a.status === status));
    },
  },
  { when: (r) => is(r, "/api/activity"), answer: (r) => r.world.records.activity },
  {
    when: (r) => is(r, "/api/tasks"),
    answer: (r) => {
      const pid = r.query.get("project");
      const limit = Number(r.query.get("limit"));
      const list = r.world.records.tasks.filter((t) => !pid || t.projectId === pid).sort((a, b) => b.updatedAt.localeCompare(a.updatedAt));
      return limit > 0 ? list.slice(0, limit) : list;
    },
  },
  {
    when: (r) => is(r, "/api/channels/**"),
    answer: (r) => {
      const list = r.world.records.channels;
      if (r.method === "GET") return list;
      if (r.segs[r.segs.length - 1] === "test") return { demo: true, sent: false };
      if (r.method === "DELETE") {
        const i = list.findIndex((c) => c.id === r.segs[2]);
        if (i >= 0) list.splice(i, 1);
        return { ok: true };
      }
      return channelWrite(r);
    },
  },
  {
    when: (r) => is(r, "/api/settings"),
    answer: (r) => {
      if (r.method !== "GET") applySettings(r.world, r.body);
      return settingsAnswer(r.world);
    },
  },
  {
    when: (r) => is(r, "/api/settings/models/discover"),
    answer: (r) => ({ models: MODELS[text(r.body.modelProtocol)] ?? MODELS.openai, baseUrl: text(r.body.baseUrl) }),
  },
  { when: (r) => is(r, "/api/agent/status"), answer: () => ({ engine: "omp", ompPath: "/usr/local/bin/omp", ompVersion: "omp 19.7.1", installing: false, log: "" }) },
  { when: (r) => is(r, "/api/metrics", "GET"), answer: metrics },
  { when: (r) => is(r, "/api/agent/sessions/**"), answer: (r) => agentRequest(r.world, r.method, r.segs.slice(3), r.query, r.body) },
];

function normRange(v: string | null): string {
  return v && ["1h", "6h", "12h", "24h", "3d", "7d", "30d"].includes(v) ? v : "24h";
}

/** Answers one request by the first rule that matches. */
export function route(world: World, method: Method, path: string, body?: unknown): unknown {
  const { segs, query } = parsePath(path);
  const req: Req = { world, method, path, segs, query, body: obj(body) };
  for (const rule of rules) if (rule.when(req)) return rule.answer(req);
  return method === "GET" ? [] : { ok: true, demo: true };
}
