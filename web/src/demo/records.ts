// The fixed sample records of the four demo projects. Every time is relative to
// the moment the service was created, so the data looks fresh on each load.

export type Json = Record<string, unknown>;

export type Project = {
  id: string;
  name: string;
  description: string;
  tags: string[];
  order: number;
  color: string;
  createdAt: string;
  updatedAt: string;
  ingestToken: string;
  memory: string;
  memorySources: { path: string; serverId: string; bytes: number; loadedAt: string }[];
};

export type Resource = {
  id: string;
  projectIds: string[];
  kind: string;
  provider: string;
  name: string;
  endpoint: string;
  upstream?: string;
  serverId?: string;
  container?: string;
  meta: Record<string, string>;
  notes: string;
  detail?: Json;
};

export type Collector = {
  id: string;
  projectId: string;
  resourceId?: string;
  name: string;
  type: string;
  status: string;
  lastStatus: string;
  message: string;
  lastMessage: string;
  lastRun: string;
  interval: number;
  enabled: boolean;
  metricPrefix: string;
  config: Json;
  lastDurationMs: number;
  lastValues: Record<string, number>;
  lastData?: Json;
  failCount: number;
};

export type Task = {
  id: string;
  projectId: string;
  externalId: string;
  name: string;
  group: string;
  status: string;
  progress: number;
  message: string;
  startedAt: string;
  updatedAt: string;
  finishedAt?: string;
};

export type Alert = {
  id: string;
  projectId: string;
  source: string;
  severity: string;
  title: string;
  message: string;
  status: string;
  count: number;
  createdAt: string;
  updatedAt: string;
  resolvedAt?: string;
};

export type Activity = { id: string; projectId: string; kind: string; text: string; at: string };

export type Server = {
  id: string;
  name: string;
  host: string;
  port: number;
  user: string;
  authType: string;
  hasPassword: boolean;
  hasKey: boolean;
  tags: string[];
  facts: Record<string, string>;
  status: string;
  lastSeen: string;
  lastError: string;
  projectIds: string[];
  monitorCollectorId?: string;
};

export type Widget = {
  id: string;
  projectId: string;
  title: string;
  type: string;
  size: string;
  pinned: boolean;
  order: number;
  config: Json;
  data: Json;
  updatedAt: string;
};

export type Channel = {
  id: string;
  name: string;
  type: string;
  projectId: string;
  config: Record<string, string>;
  secrets?: Record<string, string>;
  minSeverity: string;
  enabled: boolean;
  lastError: string;
  lastSentAt?: string;
};

export type Settings = {
  usageCurve: string;
  usageBucketMinutes: number;
  approvalMode: string;
  modelProtocol: string;
  modelBaseUrl: string;
  hasApiKey: boolean;
  model: string;
  models: string[];
  thinkingLevel: string;
};

export const INGEST_TOKEN = "cvi_demo_4f1c2a9b7e3d";
export const MASK = "••••";
export const HEALTH: Record<string, string> = { prj_lingxi: "down", prj_chaoxi: "ok", prj_beidou: "warn", prj_mira: "ok" };

const RUNBOOK = `<!-- source: srv_hk1:/srv/lingxi/AGENTS.md -->
# 灵犀写作 · 运维手册

## 部署

- 前端托管在 EdgeOne Pages，推送 \`main\` 分支后自动发布。
- 后端 \`lingxi-api\` 与任务进程 \`lingxi-worker\` 运行在 hk-api-1 的 Docker 中，目录 \`/srv/lingxi\`。
- 发布命令：\`cd /srv/lingxi && docker compose pull && docker compose up -d\`。

## 常见问题

- **任务失败且提示 429**：上游模型限流，先查看 worker 日志，确认重试间隔后再重跑任务。
- **接口延迟升高**：检查 hk-api-1 的 CPU 和内存，必要时重启 \`lingxi-api\`。

## 规则

- 重启 worker 前必须等 skill 任务全部结束。
- 不要在高峰时段（09:00–22:00）执行数据库迁移。
`;

export const PAID_WIDGET_CODE = `function Widget({ ctx }) {
  const paid = ctx.metric("paid_users") ?? 1284;
  const trial = ctx.metric("trial_users") ?? 9311;
  const rate = trial ? (paid / trial) * 100 : 0;
  return (
    <div style={{ display: "grid", gap: 8 }}>
      <div style={{ fontSize: 30, fontWeight: 700 }}>{ctx.fmt(rate, 1)}%</div>
      <div style={{ color: "var(--muted)" }}>付费 {ctx.fmt(paid)} / 试用 {ctx.fmt(trial)}</div>
      <ctx.Sparkline points={ctx.series("cdn.visits_5m")} height={40} />
    </div>
  );
}
`;

export const TASK_NAMES = [
  "周报生成",
  "竞品摘要",
  "SEO 文章批量",
  "用户画像刷新",
  "长文润色",
  "日报推送",
  "选题挖掘",
  "邮件营销文案",
  "知识库同步",
  "图片配文",
  "课程大纲",
  "评论回复草稿",
  "关键词扩展",
  "落地页改写",
];
export const FAILED_TASK_MESSAGE = "上游模型 429 Too Many Requests，重试 3 次后放弃";

export type Records = {
  projects: Project[];
  resources: Resource[];
  collectors: Collector[];
  tasks: Task[];
  alerts: Alert[];
  activity: Activity[];
  servers: Server[];
  widgets: Widget[];
  settings: Settings;
  channels: Channel[];
};

export function createRecords(nowSec: number): Records {
  const ago = (s: number) => new Date((nowSec - s) * 1000).toISOString();

  const project = (id: string, name: string, description: string, tags: string[], order: number): Project => ({
    id,
    name,
    description,
    tags,
    order,
    color: "",
    createdAt: ago(40 * 86_400),
    updatedAt: ago(3600),
    ingestToken: INGEST_TOKEN,
    memory: "",
    memorySources: [],
  });
  const projects = [
    project("prj_lingxi", "灵犀写作", "AI 写作 SaaS · 付费用户 1,284", ["商业", "SaaS"], 0),
    project("prj_chaoxi", "潮汐短链", "短链与跳转统计服务", ["工具"], 1),
    project("prj_beidou", "北斗 API 网关", "内部服务统一网关", ["基础设施"], 2),
    project("prj_mira", "Mira 官网", "品牌官网与文档站", ["官网"], 3),
  ];
  projects[0].memory = RUNBOOK;
  projects[0].memorySources = [{ path: "/srv/lingxi/AGENTS.md", serverId: "srv_hk1", bytes: 1834, loadedAt: ago(2 * 86_400) }];

  const res = (r: Partial<Resource> & Pick<Resource, "id" | "kind" | "provider" | "name">, projectIds: string[]): Resource => ({
    endpoint: "",
    meta: {},
    notes: "",
    ...r,
    projectIds,
  });
  const L = ["prj_lingxi"];
  const C = ["prj_chaoxi"];
  const B = ["prj_beidou"];
  const M = ["prj_mira"];
  const miraBucket = "https://mira-assets.cos.example.com";
  const resources: Resource[] = [
    res({ id: "res_l1", kind: "cdn", provider: "edgeone", name: "EdgeOne 加速", endpoint: "lingxi.example.com", upstream: "res_l2", meta: { source: "lingxi-web.pages.example.com" } }, L),
    res({ id: "res_l2", kind: "frontend", provider: "edgeone", name: "EdgeOne Pages", endpoint: "https://lingxi-web.pages.example.com", upstream: "res_l3" }, L),
    res({ id: "res_l3", kind: "backend", provider: "self", name: "写作 API", endpoint: "https://api.lingxi.example.com", upstream: "res_l4", serverId: "srv_hk1" }, L),
    res({ id: "res_l4", kind: "container", provider: "docker", name: "lingxi-api", container: "lingxi-api", serverId: "srv_hk1" }, L),
    res({ id: "res_l5", kind: "container", provider: "docker", name: "lingxi-worker", container: "lingxi-worker", serverId: "srv_hk1" }, L),
    res({ id: "res_l6", kind: "server", provider: "tencentcloud", name: "hk-api-1", endpoint: "43.154.*.*", serverId: "srv_hk1", meta: { region: "ap-hongkong" } }, ["prj_lingxi", "prj_beidou"]),
    res({ id: "res_c1", kind: "cdn", provider: "cloudflare", name: "Cloudflare Zone", endpoint: "tide.example.com", upstream: "res_c2" }, C),
    res({ id: "res_c2", kind: "backend", provider: "cloudflare", name: "Workers · redirect", endpoint: "https://redirect.tide.example.com", upstream: "res_c3" }, C),
    res({ id: "res_c3", kind: "database", provider: "cloudflare", name: "D1 · links", endpoint: "d1://links" }, C),
    res({ id: "res_b1", kind: "backend", provider: "self", name: "gateway", endpoint: "https://gw.beidou.example.com", upstream: "res_b2", serverId: "srv_sh2" }, B),
    res({ id: "res_b2", kind: "container", provider: "docker", name: "beidou-gateway", container: "beidou-gateway", serverId: "srv_sh2" }, B),
    res({ id: "res_b3", kind: "server", provider: "aliyun", name: "sh-core-2", endpoint: "47.101.*.*", serverId: "srv_sh2", meta: { region: "cn-shanghai" } }, B),
    res({ id: "res_m1", kind: "frontend", provider: "edgeone", name: "EdgeOne Pages", endpoint: "https://mira.example.com" }, M),
    res({ id: "res_m2", kind: "storage", provider: "tencentcloud", name: "Mira 素材库 · COS", endpoint: miraBucket, meta: { bucket: "mira-assets" } }, M),
    res({ id: "res_m3", kind: "cdn", provider: "dogecloud", name: "图片加速", endpoint: "img.mira.example.com", meta: { source: miraBucket } }, M),
  ];

  const col = (
    c: Partial<Collector> & Pick<Collector, "id" | "projectId" | "name" | "type" | "message">,
    lastRunAgo: number,
  ): Collector => {
    const status = c.status ?? "ok";
    return {
      metricPrefix: "",
      config: {},
      lastValues: {},
      ...c,
      status,
      lastStatus: status,
      lastMessage: c.message,
      lastRun: ago(lastRunAgo),
      interval: 300,
      enabled: true,
      lastDurationMs: 380,
      failCount: 0,
    };
  };
  const hk1Values = {
    cpu_pct: 41,
    mem_pct: 72,
    mem_used_mb: 5717,
    mem_total_mb: 7940,
    disk_pct: 42,
    disk_total_gb: 200,
    disk_used_gb: 84,
    disk_free_gb: 116,
    net_rx_kbps: 1830,
    net_tx_kbps: 872,
  };
  const sh2Values = {
    cpu_pct: 55,
    mem_pct: 84,
    mem_used_mb: 13430,
    mem_total_mb: 15988,
    disk_pct: 87,
    disk_total_gb: 200,
    disk_used_gb: 174,
    disk_free_gb: 26,
    net_rx_kbps: 2410,
    net_tx_kbps: 1960,
  };
  const ranking = [
    ["工作台", 1458, "/app"],
    ["产品首页", 1026, "/"],
    ["文档", 855, "/docs"],
    ["记录", 506, "/history"],
    ["账户", 124, "/account"],
    ["定价", 97, "/pricing"],
  ].map(([label, value, detail]) => ({ label, value, detail }));
  const collectors: Collector[] = [
    col({ id: "col_l1", projectId: "prj_lingxi", resourceId: "res_l1", name: "EdgeOne 访问统计", type: "command", metricPrefix: "cdn.", message: "近 5 分钟 412 次访问", config: { command: "edgeone-stats --zone lingxi.example.com --last 5m --json" }, lastValues: { visits_5m: 412, traffic_mb_5m: 138.2 }, lastData: { data: ranking } }, 64),
    col({ id: "col_l2", projectId: "prj_lingxi", resourceId: "res_l2", name: "前端在线", type: "http", metricPrefix: "web.", message: "HTTP 200 · 176ms", config: { url: "https://lingxi-web.pages.example.com" }, lastValues: { up: 1, latency_ms: 176 } }, 64),
    col({ id: "col_l3", projectId: "prj_lingxi", resourceId: "res_l3", name: "API 健康", type: "http", metricPrefix: "api.", message: "HTTP 200 · 92ms", config: { url: "https://api.lingxi.example.com/healthz" }, lastValues: { up: 1, latency_ms: 92 } }, 64),
    col({ id: "col_l4", projectId: "prj_lingxi", resourceId: "res_l4", name: "lingxi-api 容器", type: "docker", metricPrefix: "ctr.l4.", message: "容器 running (healthy) · CPU 12.4% · 内存 812MB", config: { serverId: "srv_hk1", container: "lingxi-api" }, lastValues: { cpu_pct: 12.4, mem_pct: 10.2, mem_mb: 812, uptime_h: 316, pids: 27, restarts: 0, net_rx_mb_total: 18_420, net_tx_mb_total: 25_310 }, lastData: { matchedContainer: "lingxi-api" } }, 64),
    col({ id: "col_l5", projectId: "prj_lingxi", resourceId: "res_l5", name: "lingxi-worker 容器", type: "docker", metricPrefix: "ctr.l5.", message: "容器 running · CPU 31.0% · 内存 1204MB", config: { serverId: "srv_hk1", container: "lingxi-worker" }, lastValues: { cpu_pct: 31, mem_pct: 15.2, mem_mb: 1204, uptime_h: 5.7, pids: 41, restarts: 1, net_rx_mb_total: 3_240, net_tx_mb_total: 1_180 }, lastData: { matchedContainer: "lingxi-worker" } }, 64),
    col({ id: "col_l6", projectId: "prj_lingxi", resourceId: "res_l6", name: "hk-api-1 健康", type: "server", metricPrefix: "srv.hk1.", message: "CPU 41% · 内存 72% · 磁盘 63%", config: { serverId: "srv_hk1" }, lastValues: hk1Values, lastData: { disks: [
      { device: "/dev/vda1", mount: "/", totalGb: 80, usedGb: 48, pct: 60 },
      { device: "/dev/vdb1", mount: "/data", totalGb: 120, usedGb: 36, pct: 30, roles: ["volume"] },
    ] } }, 64),
    col({ id: "col_c1", projectId: "prj_chaoxi", resourceId: "res_c1", name: "Cloudflare 请求量", type: "command", metricPrefix: "cf.", message: "近 5 分钟 2,410 请求 · 缓存 92%", config: { command: "wrangler-stats --zone tide.example.com --last 5m --json" }, lastValues: { requests_5m: 2410, cache_hit_pct: 92 } }, 120),
    col({ id: "col_c2", projectId: "prj_chaoxi", resourceId: "res_c2", name: "跳转在线", type: "http", metricPrefix: "web.", message: "HTTP 301 · 58ms", config: { url: "https://tide.example.com/demo" }, lastValues: { up: 1, latency_ms: 58 } }, 120),
    col({ id: "col_b1", projectId: "prj_beidou", resourceId: "res_b1", name: "网关指标", type: "ssh_command", metricPrefix: "gw.", message: "QPS 151 · 错误率 0.3%", config: { serverId: "srv_sh2", command: "curl -s http://127.0.0.1:9100/stats" }, lastValues: { qps: 151, error_pct: 0.3 } }, 40),
    col({ id: "col_b2", projectId: "prj_beidou", resourceId: "res_b2", name: "beidou-gateway 容器", type: "docker", metricPrefix: "ctr.b2.", message: "容器 running · CPU 22.1% · 内存 640MB", config: { serverId: "srv_sh2", container: "beidou-gateway" }, lastValues: { cpu_pct: 22.1, mem_pct: 4, mem_mb: 640, uptime_h: 1_204, pids: 18, restarts: 0, net_rx_mb_total: 52_800, net_tx_mb_total: 61_020 }, lastData: { matchedContainer: "beidou-gateway" } }, 40),
    col({ id: "col_b3", projectId: "prj_beidou", resourceId: "res_b3", name: "sh-core-2 健康", type: "server", metricPrefix: "srv.sh2.", status: "warn", message: "CPU 55% · 内存 84% · 磁盘 87% · 系统盘 / 使用率 87%", config: { serverId: "srv_sh2" }, lastValues: sh2Values, lastData: { disks: [
      { device: "/dev/vda1", mount: "/", totalGb: 200, usedGb: 174, pct: 87, roles: ["runtime"] },
    ] } }, 40),
    col({ id: "col_m1", projectId: "prj_mira", resourceId: "res_m1", name: "EdgeOne 访问统计", type: "command", metricPrefix: "eo.", message: "近 5 分钟 71 次访问", config: { command: "edgeone-stats --zone mira.example.com --last 5m --json" }, lastValues: { visits_5m: 71, traffic_mb_5m: 6.4 } }, 210),
    col({ id: "col_m2", projectId: "prj_mira", resourceId: "res_m1", name: "官网在线", type: "http", metricPrefix: "web.", message: "HTTP 200 · 143ms", config: { url: "https://mira.example.com" }, lastValues: { up: 1, latency_ms: 143 } }, 210),
  ];

  const tasks: Task[] = TASK_NAMES.map((name, i) => {
    const status = i === 3 ? "failed" : i === 12 ? "running" : i === 13 ? "queued" : "success";
    const c = (14 - i) * 2900 + 400;
    const task: Task = {
      id: "tsk_" + i,
      projectId: "prj_lingxi",
      externalId: "skill-" + (121700 + i),
      name,
      group: "skill",
      status,
      progress: status === "success" ? 100 : status === "running" ? 64 : status === "failed" ? 38 : 0,
      message: status === "failed" ? FAILED_TASK_MESSAGE : status === "running" ? "第 7/11 段" : "",
      startedAt: ago(c + 600),
      updatedAt: ago(c),
    };
    if (status === "success" || status === "failed") task.finishedAt = ago(c);
    return task;
  });

  const alerts: Alert[] = [
    { id: "alt_1", projectId: "prj_lingxi", source: "task:prj_lingxi:skill-121703", severity: "critical", title: "任务失败：用户画像刷新", message: FAILED_TASK_MESSAGE, status: "firing", count: 1, createdAt: ago(31_000), updatedAt: ago(31_000) },
    { id: "alt_2", projectId: "prj_beidou", source: "rule:rul_disk", severity: "warning", title: "sh-core-2 磁盘偏高", message: "srv.sh2.disk_pct = 87.1（阈值 > 85）", status: "firing", count: 14, createdAt: ago(9400), updatedAt: ago(40) },
    { id: "alt_3", projectId: "prj_chaoxi", source: "collector:col_c2", severity: "critical", title: "跳转在线 异常", message: "dial tcp: i/o timeout", status: "resolved", count: 2, createdAt: ago(91_400), updatedAt: ago(90_800), resolvedAt: ago(90_800) },
  ];

  const activity: Activity[] = [
    { id: "act_5", projectId: "prj_lingxi", kind: "task", text: "任务完成：关键词扩展", at: ago(3300) },
    { id: "act_4", projectId: "prj_beidou", kind: "alert", text: "告警：sh-core-2 磁盘偏高 — srv.sh2.disk_pct = 87.1", at: ago(9400) },
    { id: "act_3", projectId: "prj_lingxi", kind: "action", text: "Agent 执行了「重启 lingxi-worker」(exit 0)", at: ago(20_400) },
    { id: "act_2", projectId: "prj_lingxi", kind: "alert", text: "告警：任务失败：用户画像刷新", at: ago(31_000) },
    { id: "act_1", projectId: "prj_mira", kind: "project", text: "Agent 更新了项目 Mira 官网", at: ago(2 * 86_400) },
  ];

  const servers: Server[] = [
    { id: "local", name: "本机 (corvane-hk)", host: "127.0.0.1", port: 22, user: "", authType: "local", hasPassword: false, hasKey: false, tags: ["corvane"], facts: { os: "Ubuntu 24.04.1 LTS", cpus: "2", memMb: "3911", arch: "x86_64" }, status: "ok", lastSeen: ago(60), lastError: "", projectIds: [] },
    { id: "srv_hk1", name: "hk-api-1", host: "203.0.113.21", port: 22, user: "root", authType: "password", hasPassword: true, hasKey: false, tags: ["腾讯云", "香港"], facts: { os: "Debian GNU/Linux 12", cpus: "4", memMb: "7940", containers: "6", arch: "x86_64" }, status: "ok", lastSeen: ago(64), lastError: "", projectIds: ["prj_lingxi", "prj_beidou"], monitorCollectorId: "col_l6" },
    { id: "srv_sh2", name: "sh-core-2", host: "198.51.100.32", port: 22, user: "ops", authType: "key", hasPassword: false, hasKey: true, tags: ["阿里云", "上海"], facts: { os: "Ubuntu 22.04.4 LTS", cpus: "8", memMb: "15988", containers: "11", arch: "x86_64" }, status: "warn", lastSeen: ago(40), lastError: "", projectIds: ["prj_beidou"], monitorCollectorId: "col_b3" },
  ];

  const updatedAt = ago(3600);
  const w = (projectId: string, id: string, title: string, type: string, size: string, pinned: boolean, order: number, config: Json): Widget => ({
    id,
    projectId,
    title,
    type,
    size,
    pinned,
    order,
    config,
    data: {},
    updatedAt,
  });
  const stat = (metric: string, agg: string, unit: string, extra: Json = {}): Json => ({ metric, agg, unit, ...extra });
  const chart = (kind: string, unit: string, series: [string, string][], extra: Json = {}): Json => ({
    kind,
    unit,
    series: series.map(([metric, label]) => ({ metric, label })),
    ...extra,
  });
  const widgets: Widget[] = [
    w("prj_lingxi", "w-graph", "项目架构", "resources", "xl", false, 12, {
      topology: {
        groups: [
          { name: "网站", resource_ids: ["res_l1", "res_l2", "res_l3"], traffic_metric: "cdn.traffic_mb_5m", requests_metric: "cdn.visits_5m" },
          { name: "应用", resource_ids: ["res_l4", "res_l5"] },
        ],
        links: [
          { from: "res_l1", to: "res_l2" },
          { from: "res_l2", to: "res_l3" },
          { from: "res_l3", to: "res_l4" },
          { from: "res_l3", to: "res_l5" },
          { from: "res_l4", to: "res_l6" },
          { from: "res_l5", to: "res_l6" },
        ],
        traffic_unit: "MB",
        daily_totals: true,
      },
    }),
    w("prj_lingxi", "w1", "24h 访问次数", "stat", "sm", true, 0, stat("cdn.visits_5m", "sum", "次")),
    w("prj_lingxi", "w2", "24h 流量", "stat", "sm", true, 1, stat("cdn.traffic_mb_5m", "sum", "MB")),
    w("prj_lingxi", "w3", "Skill 任务 · 今日", "progress", "sm", true, 2, { source: "tasks", group: "skill" }),
    w("prj_lingxi", "w4", "API 延迟", "stat", "sm", false, 3, stat("api.latency_ms", "last", "ms", { warnAbove: 300 })),
    w("prj_lingxi", "w5", "访问趋势（每 5 分钟）", "chart", "lg", false, 4, chart("area", "次", [["cdn.visits_5m", "访问次数"]])),
    w("prj_lingxi", "w6", "链路在线", "status", "lg", false, 5, {}),
    w("prj_lingxi", "w7", "前后端延迟", "chart", "lg", false, 6, chart("line", "ms", [["web.latency_ms", "前端"], ["api.latency_ms", "API"]])),
    w("prj_lingxi", "w8", "hk-api-1 资源", "gauge", "sm", false, 7, { metric: "srv.hk1.mem_pct", unit: "%", warn: 80, crit: 90, label: "内存" }),
    w("prj_lingxi", "w9", "hk-api-1 磁盘", "gauge", "sm", false, 8, { metric: "srv.hk1.disk_pct", unit: "%", warn: 80, crit: 90, label: "磁盘" }),
    w("prj_lingxi", "w10", "Skill 任务流水", "tasks", "lg", false, 9, { group: "skill", limit: 8 }),
    w("prj_lingxi", "w11", "付费转化（自定义组件）", "custom", "md", false, 10, { code: PAID_WIDGET_CODE, unit: "%", height: 150, series: ["cdn.visits_5m"] }),
    w("prj_lingxi", "demo-paths", "页面访问排行", "ranking", "lg", false, 13, { collector_id: "col_l1", unit: "次", labelTitle: "页面 · 路径", valueTitle: "访问次数", limit: 5 }),
    w("prj_chaoxi", "c1", "24h 请求数", "stat", "sm", true, 0, stat("cf.requests_5m", "sum", "次")),
    w("prj_chaoxi", "c2", "缓存命中率", "stat", "sm", true, 1, stat("cf.cache_hit_pct", "last", "%")),
    w("prj_chaoxi", "c3", "跳转延迟", "stat", "sm", true, 2, stat("web.latency_ms", "last", "ms")),
    w("prj_chaoxi", "c4", "请求趋势", "chart", "xl", false, 3, chart("bar", "次", [["cf.requests_5m", "请求"]], { range: "6h" })),
    w("prj_chaoxi", "c5", "链路在线", "status", "lg", false, 4, {}),
    w("prj_beidou", "b1", "网关 QPS", "stat", "sm", true, 0, stat("gw.qps", "last", "")),
    w("prj_beidou", "b2", "错误率", "stat", "sm", true, 1, stat("gw.error_pct", "last", "%", { decimals: 2, warnAbove: 1 })),
    w("prj_beidou", "b3", "sh-core-2 磁盘", "gauge", "sm", true, 2, { metric: "srv.sh2.disk_pct", unit: "%", warn: 80, crit: 90, label: "约 9 天写满" }),
    w("prj_beidou", "b4", "CPU / 内存", "chart", "lg", false, 3, chart("line", "%", [["srv.sh2.cpu_pct", "CPU"], ["srv.sh2.mem_pct", "内存"]])),
    w("prj_beidou", "b5", "剩余磁盘", "chart", "lg", false, 4, chart("area", "GB", [["srv.sh2.disk_free_gb", "可用空间"]])),
    w("prj_mira", "m1", "24h 访问次数", "stat", "sm", true, 0, stat("eo.visits_5m", "sum", "次")),
    w("prj_mira", "m2", "24h 流量", "stat", "sm", true, 1, stat("eo.traffic_mb_5m", "sum", "MB")),
    w("prj_mira", "m3", "访问趋势", "chart", "xl", false, 2, chart("area", "次", [["eo.visits_5m", "访问"]])),
  ];

  const settings: Settings = {
    usageCurve: "interval",
    usageBucketMinutes: 5,
    approvalMode: "yolo",
    modelProtocol: "openai",
    modelBaseUrl: "https://llm.example.com/v1",
    hasApiKey: true,
    model: "demo-chat",
    models: ["demo-chat", "demo-reasoner"],
    thinkingLevel: "medium",
  };

  const channels: Channel[] = [
    { id: "chn_bark", name: "我的 iPhone", type: "bark", projectId: "", config: { key: MASK, server: "" }, minSeverity: "warning", enabled: true, lastError: "", lastSentAt: ago(9400) },
    { id: "chn_feishu", name: "运维飞书群", type: "feishu", projectId: "", config: { webhook: MASK }, minSeverity: "critical", enabled: true, lastError: "", lastSentAt: ago(31_000) },
  ];

  return { projects, resources, collectors, tasks, alerts, activity, servers, widgets, settings, channels };
}
