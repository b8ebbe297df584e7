import { dayCounter, lastValue, rangeHours, recentPoints, statData, thin, utc8Midnight } from "./reads";
import type { Collector, Json, Project, Server, Task, Widget } from "./records";
import { round1, type Point } from "./series";
import { iso, type World } from "./world";

const asList = <T = Json>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);
const str = (v: unknown, d = "") => (typeof v === "string" ? v : d);

/* ---------- series inputs ---------- */

export type SeriesRef = { project?: string; metric?: string; label?: string };

export function seriesOf(world: World, refs: unknown, defaultProject: string, hours: number, m = 160) {
  return asList<SeriesRef & Json>(refs).map((s) => {
    const project = str(s.project) || defaultProject;
    const metric = str(s.metric);
    return { ...s, project, metric, label: str(s.label) || metric, points: recentPoints(world.points(project, metric), world.nowSec(), hours, m) };
  });
}

export function chartData(world: World, config: Json, defaultProject: string, hours: number) {
  const now = world.nowSec();
  return {
    series: seriesOf(world, config.series, defaultProject, hours).map(({ metric, label, points, project }) => ({ project, metric, label, points })),
    from: now - hours * 3600,
    to: now,
  };
}

/* ---------- kind data ---------- */

export function tasksOf(world: World, projectId: string, group?: string): Task[] {
  return world.records.tasks
    .filter((t) => t.projectId === projectId && (!group || t.group === group))
    .sort((a, b) => b.updatedAt.localeCompare(a.updatedAt));
}

export function taskCounts(tasks: Task[]): Record<string, number> {
  const counts: Record<string, number> = { success: 0, failed: 0, cancelled: 0, running: 0, queued: 0 };
  for (const t of tasks) counts[t.status] = (counts[t.status] ?? 0) + 1;
  counts.total = tasks.length;
  return counts;
}

export function progressData(world: World, projectId: string, group?: string) {
  const now = world.nowSec();
  const tasks = tasksOf(world, projectId, group);
  const hourly: Record<string, number>[] = Array.from({ length: 24 }, () => ({}));
  for (const t of tasks) {
    const hours = Math.floor((now - Date.parse(t.updatedAt) / 1000) / 3600);
    if (hours >= 0 && hours <= 23) {
      const slot = hourly[23 - hours];
      slot[t.status] = (slot[t.status] ?? 0) + 1;
    }
  }
  return { counts: taskCounts(tasks), hourly, expected: 16 };
}

export function statusData(world: World, projectId: string) {
  return {
    items: world.records.collectors
      .filter((c) => c.projectId === projectId)
      .map((c) => ({ id: c.id, label: c.name, type: c.type, status: c.status, message: c.message, lastRun: c.lastRun })),
  };
}

type Row = { label: string; detail: string; value: number };

function finishRanking(rows: Row[], missing: number, range: string) {
  rows.sort((a, b) => b.value - a.value);
  const total = round1(rows.reduce((s, r) => s + r.value, 0));
  return {
    rows: rows.slice(0, 200).map((r) => ({ ...r, share: total > 0 ? Math.round((r.value / total) * 10_000) / 100 : 0 })),
    total,
    count: rows.length,
    missing,
    range,
  };
}

export function aggregate(points: Point[], agg: string): number | null {
  if (!points.length) return null;
  const vals = points.map((p) => p.v);
  switch (agg) {
    case "sum":
      return round1(vals.reduce((s, v) => s + v, 0));
    case "avg":
      return round1(vals.reduce((s, v) => s + v, 0) / vals.length);
    case "max":
      return Math.max(...vals);
    case "increase": {
      if (vals.length < 2) return null;
      let inc = 0;
      // A drop is a counter reset: the new value is what accrued since.
      for (let i = 1; i < vals.length; i++) inc += vals[i] >= vals[i - 1] ? vals[i] - vals[i - 1] : vals[i];
      return round1(inc);
    }
    default:
      return vals[vals.length - 1];
  }
}

export function rankingData(world: World, w: Widget, range: string) {
  const c = w.config;
  const collectorId = str(c.collector_id);
  if (collectorId) {
    const col = world.records.collectors.find((x) => x.id === collectorId);
    const data = col?.lastData;
    const list = Array.isArray(data) ? data : asList((data as Json | undefined)?.data);
    const labelKey = str(c.labelKey) || "label";
    const valueKey = str(c.valueKey) || "value";
    const detailKey = str(c.detailKey) || "detail";
    const rows: Row[] = [];
    for (const rec of list as Json[]) {
      const value = Number(rec?.[valueKey]);
      if (rec?.[valueKey] === null || rec?.[valueKey] === "" || !Number.isFinite(value) || value < 0) continue;
      rows.push({ label: String(rec[labelKey] ?? ""), detail: String(rec[detailKey] ?? ""), value });
    }
    return finishRanking(rows, 0, range);
  }
  const now = world.nowSec();
  const hours = rangeHours(str(c.range) || range);
  const agg = str(c.agg) || "last";
  const rows: Row[] = [];
  let missing = 0;
  for (const s of asList<Json>(c.series)) {
    const project = str(s.project) || w.projectId;
    const all = world.points(project, str(s.metric)) ?? [];
    const value = aggregate(
      all.filter((p) => p.t > now - hours * 3600 && p.t <= now),
      agg,
    );
    if (value === null || !Number.isFinite(value)) {
      missing++;
      continue;
    }
    rows.push({ label: str(s.label) || str(s.metric), detail: str(s.detail), value });
  }
  return finishRanking(rows, missing, range);
}

function customData(world: World, w: Widget, hours: number) {
  const series: Record<string, Point[]> = {};
  for (const name of asList<string>(w.config.series)) {
    if (typeof name === "string") series[name] = recentPoints(world.points(w.projectId, name), world.nowSec(), hours, 60);
  }
  const metrics: Record<string, number> = w.id === "w11" ? { paid_users: 1284, trial_users: 9311 } : {};
  return { metrics, series };
}

/**
 * A widget's data. `range` null gives the widget's own defaults (as stored); a range
 * recomputes it the way a project board for that range does.
 */
export function widgetData(world: World, w: Widget, range: string | null): Json {
  const c = w.config;
  const project = w.projectId || str(c.project);
  const r = range ?? "24h";
  const hours = rangeHours(r);
  switch (w.type) {
    case "stat":
      return { ...statData(world.points(project, str(c.metric)), world.nowSec(), str(c.agg) || "last", hours), range: r };
    case "gauge":
      return { value: lastValue(world.points(project, str(c.metric))) };
    case "chart":
      return { ...chartData(world, c, project, range === null && c.range ? rangeHours(c.range) : hours), range: range ?? str(c.range, "24h") };
    case "progress":
      return progressData(world, project, str(c.group) || undefined);
    case "status":
      return statusData(world, project);
    case "tasks": {
      const limit = Number(c.limit) > 0 ? Number(c.limit) : 8;
      return { tasks: tasksOf(world, project, str(c.group) || undefined).slice(0, limit) };
    }
    case "ranking":
      return rankingData(world, w, r);
    case "custom":
      return customData(world, w, hours);
    default:
      return {};
  }
}

/** Applies the stored view override: its title and view replace the widget's, its inputs come back as series. */
export function withOverride(world: World, w: Widget, data: Json, hours: number): Widget {
  const o = world.overrides.get(w.id);
  if (!o) return { ...w, data };
  const view = o.view;
  const inputs = asList(view.inputs);
  return {
    ...w,
    title: o.title ?? w.title,
    config: { ...w.config, view },
    data: inputs.length ? { ...data, inputs: seriesOf(world, inputs, w.projectId, hours) } : data,
  };
}

export function projectWidgets(world: World, projectId: string): Widget[] {
  return [...world.records.widgets, ...world.created].filter((w) => w.projectId === projectId).sort((a, b) => a.order - b.order);
}

export function allWidgets(world: World): Widget[] {
  return [...world.records.widgets, ...world.created];
}

/** A stat on a board for a range drops the leading "24h " of its title; the stored title keeps it. */
export const rangeTitle = (type: string, title: string) => (type === "stat" && title.startsWith("24h ") ? title.slice(4) : title);

/** The project's board; with a range every widget is recomputed for it and carries `range`. */
export function projectBoard(world: World, projectId: string, range: string | null): Widget[] {
  const hours = rangeHours(range ?? "24h");
  return projectWidgets(world, projectId).map((w) => {
    let data = widgetData(world, w, range);
    if (range !== null) data = { ...data, range };
    const shown = withOverride(world, w, data, hours);
    return range === null ? shown : { ...shown, title: rangeTitle(shown.type, shown.title) };
  });
}

/* ---------- overview board ---------- */

const USAGE_SOURCES = [
  { project: "prj_lingxi", metric: "cdn.visits_5m", label: "灵犀写作" },
  { project: "prj_chaoxi", metric: "cf.requests_5m", label: "潮汐短链" },
  { project: "prj_mira", metric: "eo.visits_5m", label: "Mira 官网" },
];

export function overviewBoard(world: World, range: string): Widget[] {
  const now = world.nowSec();
  const H = rangeHours(range);
  const step = H <= 1 ? 300 : H <= 6 ? 900 : H <= 24 ? 3600 : 86_400;
  const from = step === 86_400 ? utc8Midnight(now) - (H - 24) * 3600 : Math.floor((now - H * 3600) / step) * step;
  const buckets = Math.max(1, Math.ceil((now - from + 1) / step));
  const { usageCurve, usageBucketMinutes } = world.records.settings;

  const sources = USAGE_SOURCES.map((s) => {
    const values: (number | null)[] = new Array(buckets).fill(null);
    for (const p of world.points(s.project, s.metric) ?? []) {
      if (p.t < from || p.t > now) continue;
      const i = Math.floor((p.t - from) / step);
      if (i < buckets) values[i] = (values[i] ?? 0) + p.v;
    }
    return { ...s, values: values.map((v) => (v === null ? null : Math.round(v))) };
  });
  const series = USAGE_SOURCES.map((s) => {
    const pts = (world.points(s.project, s.metric) ?? []).filter((p) => p.t >= from && p.t <= now);
    const view = dayCounter(pts, usageCurve, usageBucketMinutes);
    return { ...s, counter: "daily", points: view.mode === "cumulative" ? thin(view.points, 1200) : view.points };
  });
  const data: Json = {
    usageCurve,
    series,
    from,
    to: now,
    range,
    breakdown: { from, to: now, step, updatedAt: Math.floor(now / 300) * 300, sources },
  };
  if (usageCurve === "interval") data.usageBucketMinutes = usageBucketMinutes;

  const usage: Widget = {
    id: "ov-usage",
    projectId: "",
    title: "项目访问趋势",
    type: "chart",
    size: "xl",
    pinned: false,
    order: 0,
    config: {
      kind: "area",
      usageLayout: "projectOverlay",
      unit: "次",
      range,
      series: USAGE_SOURCES.map((s) => ({ ...s, counter: "daily" })),
    },
    data: {},
    updatedAt: iso(world.bootSec - 3600),
  };
  const hours = rangeHours(range);
  const own = projectWidgets(world, "").map((w) => withOverride(world, w, { ...widgetData(world, w, range), range }, hours));
  return [withOverride(world, usage, data, hours), ...own];
}

/* ---------- summaries and details ---------- */

export function shortCollector(c: Collector) {
  return { id: c.id, name: c.name, type: c.type, resourceId: c.resourceId, status: c.status, message: c.message, lastRun: c.lastRun };
}

export function publicProject(p: Project) {
  const { memory: _m, memorySources: _s, ingestToken: _t, ...rest } = p;
  return rest;
}

export function projectResources(world: World, projectId: string) {
  return world.records.resources.filter((r) => r.projectIds.includes(projectId));
}

export function tasks24h(world: World, projectId?: string) {
  const since = world.nowSec() - 86_400;
  return taskCounts(world.records.tasks.filter((t) => (!projectId || t.projectId === projectId) && Date.parse(t.updatedAt) / 1000 >= since));
}

export function projectSummary(world: World, p: Project, full: boolean) {
  const pinned = projectWidgets(world, p.id).filter((w) => w.pinned);
  return {
    project: full ? p : publicProject(p),
    status: world.health.get(p.id) ?? "unknown",
    resources: projectResources(world, p.id),
    collectors: world.records.collectors.filter((c) => c.projectId === p.id).map(shortCollector),
    openAlerts: world.records.alerts.filter((a) => a.projectId === p.id && a.status === "firing").length,
    tasks24h: tasks24h(world, p.id),
    pinned: pinned.map((w) => withOverride(world, w, {}, 24)).map(({ data: _d, ...rest }) => rest),
    pinnedData: pinned.map((w) => withOverride(world, w, widgetData(world, w, null), 24)),
    lastActivity: world.records.activity.find((a) => a.projectId === p.id) ?? null,
  };
}

export function serverRecord(world: World, s: Server) {
  const { monitorCollectorId, ...rest } = s;
  const collectors = world.records.collectors.filter((c) => c.config.serverId === s.id);
  const mon = world.records.collectors.find((c) => c.id === monitorCollectorId);
  const record: Json = { ...rest, collectors };
  if (mon) {
    record.monitor = {
      id: mon.id,
      projectId: mon.projectId,
      metricPrefix: mon.metricPrefix,
      interval: mon.interval,
      lastRun: mon.lastRun,
      lastValues: mon.lastValues,
      lastData: mon.lastData,
    };
  }
  return record;
}

export const RULES: Record<string, Json[]> = {
  prj_beidou: [
    { id: "rul_disk", projectId: "prj_beidou", name: "sh-core-2 系统盘使用率", metric: "srv.sh2.disk_pct", op: ">", threshold: 85, for: 3, severity: "warning", enabled: true },
  ],
};

export function actionsOf(world: World, projectId: string): Json[] {
  if (projectId !== "prj_lingxi") return [];
  return [
    {
      id: "act_restart_worker",
      projectId,
      name: "重启 lingxi-worker",
      description: "修复后等 skill 任务全部结束再重启 worker。",
      target: "srv_hk1",
      command: "docker restart lingxi-worker",
      guard: "no_running_tasks",
      guardGroup: "skill",
      lastRun: iso(world.bootSec - 20_400),
      lastResult: "exit 0\nlingxi-worker",
    },
    {
      id: "act_api_logs",
      projectId,
      name: "查看 API 日志",
      description: "读取 lingxi-api 最近 200 行日志。",
      target: "srv_hk1",
      command: "docker logs --tail 200 lingxi-api",
      guard: "none",
      guardGroup: "",
      lastResult: "",
    },
  ];
}

export function metricNames(world: World, projectId: string): string[] {
  return [...(world.series().get(projectId)?.keys() ?? [])];
}

export function projectDetail(world: World, p: Project, range: string) {
  const servers = world.records.servers.filter((s) => s.projectIds.includes(p.id)).map((s) => serverRecord(world, s));
  return {
    summary: projectSummary(world, p, true),
    collectors: world.records.collectors.filter((c) => c.projectId === p.id),
    rules: RULES[p.id] ?? [],
    actions: actionsOf(world, p.id),
    alerts: world.records.alerts.filter((a) => a.projectId === p.id),
    servers,
    board: projectBoard(world, p.id, range),
    metrics: metricNames(world, p.id),
    ingestUrl: "https://corvane.example.com/api/ingest/" + p.id,
  };
}

export function overview(world: World) {
  const r = world.records;
  const firing = r.alerts.filter((a) => a.status === "firing");
  const projectStatus: Record<string, number> = {};
  for (const p of r.projects) {
    const s = world.health.get(p.id) ?? "unknown";
    projectStatus[s] = (projectStatus[s] ?? 0) + 1;
  }
  const serverStatus: Record<string, number> = {};
  for (const s of r.servers) serverStatus[s.status] = (serverStatus[s.status] ?? 0) + 1;
  const colStatus: Record<string, number> = {};
  for (const c of r.collectors) colStatus[c.status] = (colStatus[c.status] ?? 0) + 1;
  return {
    kpi: {
      projects: r.projects.length,
      projectStatus,
      servers: r.servers.length,
      serverStatus,
      openAlerts: firing.length,
      criticalAlerts: firing.filter((a) => a.severity === "critical").length,
      tasks24h: tasks24h(world),
      collectors: { ...colStatus, total: r.collectors.length },
    },
    projects: [...r.projects].sort((a, b) => a.order - b.order).map((p) => projectSummary(world, p, false)),
    board: overviewBoard(world, "24h"),
    activity: r.activity,
    alerts: r.alerts.filter((a) => a.status !== "resolved"),
    servers: r.servers.map((s) => ({ id: s.id, name: s.name, status: s.status, host: s.host })),
  };
}
