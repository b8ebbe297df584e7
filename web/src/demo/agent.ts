// Demo agent sessions: a scripted agent that streams replies, runs pretend tool steps and asks
// questions. Nothing is executed.
import { deliveryOperation, deliveryStore } from "./delivery";
import { fail } from "./errors";
import type { Json } from "./records";
import { iso, type World } from "./world";

export type Item = Json & { id: string; role: string; text: string; at: string };
export type Session = {
  id: string;
  projectId: string;
  title: string;
  busy: boolean;
  createdAt: string;
  updatedAt: string;
  items: Item[];
  /** "ask" once the onboarding question was asked. */
  stage?: string;
  /** The onboarding question still waiting for its answer. */
  pendingAsk?: string;
  /** A script is between its steps (not waiting for the user). */
  running?: boolean;
  /** Counts runs, so a script that lost its run does not end the next one. */
  run?: number;
  deleted?: boolean;
};

export type AgentTimers = { sleep(ms: number): Promise<void> };

export const DEMO_REPLY =
  "这是演示模式，Agent 不会真正执行命令。连接你自己的 Corvane 服务端后，这里就是 oh-my-pi 驱动的运维 Agent：它可以安装 CLI、引导授权、SSH 到服务器、配置采集器和面板。";
export const NO_SESSION = "会话不存在";
export const OUT_OF_RANGE = "更早的记录已不在保留范围内";
export const TYPE_PIECE = 6;
export const TYPE_EVERY_MS = 70;

const text = (v: unknown) => (typeof v === "string" ? v : "");
const sessionsOf = new WeakMap<World, Session[]>();
const timersOf = new WeakMap<World, AgentTimers>();

// Looked up at call time, so fake timers installed by tests take effect.
const realTimers: AgentTimers = { sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)) };

/** Replaces the script's clock (tests). */
export function setAgentTimers(world: World, timers: AgentTimers): void {
  timersOf.set(world, timers);
}

const SAMPLES: [string, string, string, string][] = [
  ["", "检查项目运行状况", "帮我检查一下所有项目的运行状况", "4 个项目中 **灵犀写作** 有 1 条未处理的任务失败告警，**北斗 API 网关** 的 sh-core-2 磁盘使用率偏高，其余项目运行正常。"],
  ["", "接入潮汐短链", "把潮汐短链的 Cloudflare 接入监控", "已关联 Cloudflare Zone，并创建了「Cloudflare 请求量」采集器，每 5 分钟采集一次。"],
  ["", "整理服务器清单", "整理一下现在接入的服务器", "共 3 台服务器：本机 corvane-hk、hk-api-1（腾讯云香港）和 sh-core-2（阿里云上海，磁盘偏高）。"],
  ["prj_lingxi", "分析画像刷新任务", "用户画像刷新为什么失败了？", "任务在调用上游模型时收到 429 限流，重试 3 次后放弃。建议调大重试间隔，或在高峰期降低并发。"],
  ["prj_lingxi", "查看应用资源", "这个项目用了哪些资源？", "前端在 EdgeOne Pages，经 EdgeOne 加速；后端 lingxi-api 与 lingxi-worker 运行在 hk-api-1 的 Docker 中。"],
];

export function sessions(world: World): Session[] {
  let list = sessionsOf.get(world);
  if (!list) {
    list = SAMPLES.map(([projectId, title, question, answer], n) => {
      const created = world.bootSec - (850 + n * 13_000);
      const at = (s: number) => iso(created + s);
      const items: Item[] = [{ id: `sample-${n}-q`, role: "user", text: question, at: at(0) }];
      if (n === 0) {
        items.push({ id: "sample-0-t", role: "thinking", text: "先读取总控台概况，再查看灵犀写作最近的任务。", at: at(2) });
        items.push(toolItem("sample-0-tool-1", "cv_overview", {}, "4 个项目 · 3 台服务器 · 2 条未处理告警", at(3)));
        items.push(toolItem("sample-0-tool-2", "cv_tasks", { project_id: "prj_lingxi", limit: 5 }, "5 条任务：4 条完成，1 条失败", at(5)));
      }
      items.push({ id: `sample-${n}-a`, role: "assistant", text: answer, at: at(9) });
      return { id: "sample-" + n, projectId, title, busy: false, createdAt: at(0), updatedAt: at(9), items };
    });
    sessionsOf.set(world, list);
  }
  return list;
}

function toolItem(id: string, name: string, args: Json, result: string, at: string): Item {
  return { id, role: "tool", text: "", at, tool: { callId: id, name, args, result, status: "done", isError: false } };
}

const summary = (s: Session) => ({
  id: s.id,
  projectId: s.projectId,
  title: s.title,
  createdAt: s.createdAt,
  updatedAt: s.updatedAt,
  items: s.items.length,
  turns: s.items.filter((i) => i.role === "user").length,
});

const streamPath = (id: string) => "/api/agent/sessions/" + id + "/stream";

/** Items of the transcript window: the last `limit` items, or back over `turns` user items. */
export function transcriptWindow(s: Session, query: URLSearchParams) {
  const before = query.get("before");
  let end = s.items.length;
  if (before) {
    end = s.items.findIndex((i) => i.id === before);
    if (end < 0) fail(OUT_OF_RANGE, 404);
  }
  let start: number;
  const limit = Number(query.get("limit"));
  if (query.has("limit") && !query.has("turns")) {
    start = Math.max(0, end - (limit > 0 ? limit : 12));
  } else {
    const turnsParam = Number(query.get("turns"));
    let turns = turnsParam > 0 ? turnsParam : 6;
    if (s.busy && !before) turns++;
    start = end;
    let seen = 0;
    while (start > 0 && seen < turns) {
      start--;
      if (s.items[start].role === "user") seen++;
    }
  }
  const { pendingAsk: _p, running: _r, run: _n, deleted: _d, ...shown } = s;
  return { session: { ...shown, items: s.items.slice(start, end) }, busy: s.busy, hasMore: start > 0 };
}

// The scripts

const CONTAINERS = [
  { name: "corvane", image: "corvane/panel:latest", state: "running", status: "Up 3 days (healthy)", ports: "127.0.0.1:8080->8080/tcp" },
  { name: "nginx-gateway", image: "nginx:1.27-alpine", state: "running", status: "Up 3 days", ports: "0.0.0.0:80->80/tcp, 0.0.0.0:443->443/tcp" },
  { name: "api-1", image: "lingxi/api:2.4.2", state: "running", status: "Up 10 hours (healthy)", ports: "127.0.0.1:9000->9000/tcp" },
  { name: "worker-1", image: "lingxi/worker:2.4.2", state: "running", status: "Up 10 hours (unhealthy)", ports: "" },
  { name: "redis", image: "redis:7.4", state: "running", status: "Up 3 days (healthy)", ports: "127.0.0.1:6379->6379/tcp" },
  { name: "postgres", image: "postgres:16", state: "running", status: "Up 3 days (healthy)", ports: "127.0.0.1:5432->5432/tcp" },
  { name: "backup-cron", image: "alpine:3.20", state: "exited", status: "Exited (0) 5 hours ago", ports: "" },
];

const SITES = [
  { label: "go.chaoxi.link", description: "Workers · 24h 51.2 万请求" },
  { label: "chaoxi.link", description: "Redirect Rules" },
  { label: "docs.chaoxi.link", description: "Pages" },
];

const has = (prompt: string, ...words: string[]) => {
  const p = prompt.toLowerCase();
  return words.some((w) => p.includes(w.toLowerCase()));
};

/** One run of a script on a session: emits events and keeps the stored items in step. */
class Run {
  readonly id: number;
  constructor(
    private world: World,
    readonly session: Session,
  ) {
    this.id = session.run = (session.run ?? 0) + 1;
  }

  private sleep(ms: number) {
    return (timersOf.get(this.world) ?? realTimers).sleep(ms);
  }

  /** A deleted session ends its scripts. */
  get alive() {
    return !this.session.deleted;
  }

  now = () => iso(this.world.nowSec());
  newId = () => "itm_demo_" + this.world.nextId();

  /** Events went out after the user stopped the run, so the page saw it busy again. */
  private strayAfterStop = false;

  emit(type: string, data: object) {
    if (!this.alive) return;
    if (type !== "status" && !this.session.busy) this.strayAfterStop = true;
    this.world.bus.emit(streamPath(this.session.id), { type, data });
  }

  /** Adds or replaces the item and sends it whole. */
  put(item: Item) {
    const list = this.session.items;
    const at = list.findIndex((i) => i.id === item.id);
    if (at >= 0) list[at] = item;
    else list.push(item);
    this.session.updatedAt = this.now();
    this.emit("item", JSON.parse(JSON.stringify(item)));
  }

  setBusy(busy: boolean) {
    this.session.busy = busy;
    this.emit("status", { busy });
  }

  wait(ms: number) {
    return this.sleep(ms);
  }

  /** Types the text in pieces of 6 characters, one every 70 ms, then sends the whole item. */
  async type(role: string, full: string, extra: Json = {}) {
    const item: Item = { id: this.newId(), role, text: "", at: this.now(), ...extra };
    this.put(item);
    const chars = [...full];
    let offset = 0;
    for (let i = 0; i < chars.length && this.alive; i += TYPE_PIECE) {
      await this.wait(TYPE_EVERY_MS);
      const piece = chars.slice(i, i + TYPE_PIECE).join("");
      item.text += piece;
      this.emit("delta", { id: item.id, text: piece, offset });
      offset += piece.length;
    }
    item.text = full;
    this.put(item);
    return item;
  }

  /** A tool step: running, then after the duration done with its result. */
  async tool(name: string, args: Json, result: string | (() => { result: string; isError?: boolean }), ms = 700) {
    const id = this.newId();
    const item: Item = { id, role: "tool", text: "", at: this.now(), tool: { callId: "call_" + id, name, args, result: "", status: "running", isError: false } };
    this.put(item);
    if (name === "cv_docker_scan") {
      const progress = "正在读取容器运行状态…";
      (item.tool as Json).result = progress;
      this.emit("tool_progress", { id, text: progress });
    }
    await this.wait(ms);
    const done = typeof result === "function" ? result() : { result };
    this.put({ ...item, tool: { ...(item.tool as Json), result: done.result, status: "done", isError: !!done.isError } });
  }

  /** Clears busy at the end, unless a later run owns the session by now. */
  finish() {
    if (this.session.run !== this.id) return;
    this.session.running = false;
    if (this.session.busy) this.setBusy(false);
    else if (this.strayAfterStop) this.emit("status", { busy: false });
  }
}

async function promptScript(world: World, run: Run, prompt: string) {
  const s = run.session;
  await run.wait(400);

  if (has(prompt, "工单") || (has(prompt, "交给") && has(prompt, "codex"))) {
    const projectId = s.projectId || "prj_lingxi";
    const project = world.records.projects.find((p) => p.id === projectId);
    const alert = world.records.alerts.find((a) => a.projectId === projectId);
    if (project && alert) {
      const repo = deliveryStore(world, projectId).repos[0];
      const ticket = { alertId: alert.id, repoId: text(repo?.id), suggestion: "核查故障版本、复现异常并补充回归测试。" };
      await run.tool("cv_delivery", { op: "issue", ticket }, () => {
        try {
          const t = deliveryOperation(world, project, "POST", { op: "issue", ticket }) as Json;
          return { result: JSON.stringify({ ticketId: t.id, projectId, prompt: t.prompt, title: t.title }) };
        } catch (err) {
          return { result: err instanceof Error ? err.message : String(err), isError: true };
        }
      });
      await run.type("assistant", "已根据最近一条告警生成演示工单，点击「复制给 Codex」即可交接。");
    } else await run.type("assistant", "该演示项目暂时没有可关联的告警。");
    return;
  }

  if (has(prompt, "docker", "容器", "扫描", "负载", "异常", "查询", "运行状况", "流量", "最近失败")) {
    const docker = has(prompt, "docker", "容器");
    await run.type(
      "thinking",
      docker
        ? "先检查本机 Docker 的运行状态和健康检查结果，再把异常容器与已退出的容器分开列出。"
        : "先读取当前项目的监控记录，核对最新一次采样时间和服务状态。",
    );
    // A stop by the user ends this script at once.
    if (!s.busy) return;
    if (docker) {
      await run.tool("cv_docker_scan", { server_id: "local" }, JSON.stringify({ containers: CONTAINERS }));
      if (!s.busy) return;
      await run.type("assistant", "**6 个运行中，1 个已退出。** worker-1 的健康检查失败。\n\n本次仅扫描，未接入项目或创建采集器。");
      return;
    }
    if (has(prompt, "负载")) {
      await run.tool(
        "cv_server_exec",
        { server_id: "local", command: "uptime && free -h" },
        " 10:42:07 up 3 days,  4:12,  0 users,  load average: 0.38, 0.42, 0.40\n" +
          "               total        used        free      shared  buff/cache   available\n" +
          "Mem:           3.8Gi       1.9Gi       412Mi        36Mi       1.5Gi       1.7Gi\n" +
          "Swap:          1.0Gi        88Mi       936Mi",
        2400,
      );
    }
    await run.tool("cv_overview", {}, "4 个项目 · 3 台服务器 · 2 条未处理告警（演示数据）");
    if (!s.busy) return;
    await run.type("assistant", "查询完成。当前使用演示数据。");
    return;
  }

  if (has(prompt, "cloudflare", "cf", "wrangler", "短链") || !s.stage) {
    await run.tool("cv_overview", {}, "4 个项目 · 潮汐短链尚未关联 Cloudflare 账号", 500);
    await run.tool("bash", { command: "npm install -g wrangler" }, "added 1 package in 6s\nwrangler 3.99.0", 1400);
    await run.tool("bash", { command: "wrangler login --browser=false" }, "请在浏览器中打开授权链接完成登录…", 900);
    run.put({
      id: run.newId(),
      role: "link",
      text: "",
      at: run.now(),
      link: {
        title: "登录 Cloudflare",
        instructions: "点击下方按钮打开授权页面并登录 Cloudflare。授权后浏览器会跳到一个 localhost 地址；如果页面打不开，把地址栏里的完整地址粘贴回来。",
        url: "https://dash.cloudflare.com/oauth2/auth?response_type=code&client_id=demo&redirect_uri=http%3A%2F%2Flocalhost%3A8976%2Foauth%2Fcallback",
        relay: true,
        provider: "cloudflare",
        done: false,
      },
    });
    await run.wait(600);
    await run.type("assistant", "授权链接已发送。登录后我在这个账号下找到了 **3 个站点**，请选择要接入监控的站点。");
    const requestId = "ask_demo_" + world.nextId();
    run.put({
      id: run.newId(),
      role: "ask",
      text: "",
      at: run.now(),
      ask: {
        requestId,
        title: "选择要接入监控的站点",
        kind: "ask",
        answered: false,
        questions: [{ id: "zones", question: "要把哪些 Cloudflare Zone 关联到「潮汐短链」？", multi: true, options: SITES }],
      },
    });
    s.stage = "ask";
    // Stopped meanwhile: the question stays unanswered and the run ends here.
    if (!s.busy) return;
    s.pendingAsk = requestId;
    // The run waits for the answer: busy stays on so the question can be answered.
    s.running = false;
    return "waiting";
  }

  await run.type("assistant", DEMO_REPLY);
}

async function answerScript(run: Run, answer: unknown) {
  const chosen = Object.values(answer && typeof answer === "object" ? (answer as Json) : {})
    .flatMap((v) => (Array.isArray(v) ? v : [v]))
    .filter((v): v is string => typeof v === "string" && v.trim() !== "");
  const sites = chosen.length ? chosen : [SITES[0].label];
  const joined = sites.join("、");
  await run.wait(300);
  await run.tool("cv_upsert_resource", { project_id: "prj_chaoxi", kind: "cdn", provider: "cloudflare", name: "Cloudflare · " + joined }, "已关联资源 res_c1");
  await run.tool("bash", { command: `bash collect-cf.sh --zone ${sites[0]} --since 5m` }, "requests=2410 cache_hit=92.1\n写入 cf.requests_5m、cf.cache_hit_pct", 1200);
  await run.tool(
    "cv_upsert_collector",
    { project_id: "prj_chaoxi", name: "Cloudflare 请求量", type: "command", interval_sec: 300, prefix: "cf." },
    "已保存采集器 col_c1，每 300 秒运行",
  );
  await run.tool(
    "cv_upsert_widget",
    { project_id: "prj_chaoxi", title: "24h 请求数", type: "stat", pinned: true, metric: "cf.requests_5m", agg: "sum" },
    "已保存组件 c1（已置顶）",
  );
  await run.type(
    "assistant",
    `已把 **${joined}** 接入「潮汐短链」：\n\n` +
      "- 采集器「Cloudflare 请求量」每 5 分钟读取一次请求数与缓存命中率（前缀 `cf.`）\n" +
      "- 总控台新增置顶数值「24h 请求数」，当前约 **69.4 万** 次请求，缓存命中 **92%**\n" +
      "- 连续 2 次采集失败时发出告警\n\n" +
      "下一步可以：\n\n1. 为跳转延迟加一条阈值告警\n2. 把请求趋势图加到项目面板",
  );
}

function startRun(world: World, session: Session, script: (run: Run) => Promise<unknown>) {
  const run = new Run(world, session);
  session.running = true;
  if (!session.busy) run.setBusy(true);
  else run.emit("status", { busy: true });
  void script(run)
    .then((outcome) => {
      if (outcome !== "waiting") run.finish();
    })
    .catch(() => run.finish());
}

/** Requests on "/api/agent/sessions" and below; `segs` are the path segments after "sessions". */
export function agentRequest(world: World, method: string, segs: string[], query: URLSearchParams, body: Json): unknown {
  const list = sessions(world);
  const now = () => iso(world.nowSec());
  if (!segs.length) {
    if (method === "POST") {
      const s: Session = { id: "ses_demo_" + world.nextId(), projectId: text(body.projectId), title: "", busy: false, createdAt: now(), updatedAt: now(), items: [] };
      list.unshift(s);
      return summary(s);
    }
    const q = (query.get("q") ?? "").toLowerCase();
    const all = query.get("all") === "1";
    const project = query.get("project") ?? "";
    let found = list
      .filter((s) => (all || s.projectId === project) && s.title.toLowerCase().includes(q))
      .sort((a, b) => (b.updatedAt || b.createdAt).localeCompare(a.updatedAt || a.createdAt));
    const before = query.get("before");
    if (before) {
      const i = found.findIndex((s) => s.id === before);
      found = i >= 0 ? found.slice(i + 1) : [];
    }
    const limit = Number(query.get("limit"));
    return found.slice(0, limit > 0 ? limit : 12).map(summary);
  }

  const s = list.find((x) => x.id === segs[0]);
  if (!s) fail(NO_SESSION, 404);
  const session = s!;
  const action = segs[1] ?? "";
  if (!action) {
    if (method === "DELETE") {
      // Deleting stops whatever the session was running.
      session.deleted = true;
      session.busy = false;
      list.splice(list.indexOf(session), 1);
      return { ok: true };
    }
    if (method === "PATCH") {
      session.title = text(body.title).trim();
      session.updatedAt = now();
      return summary(session);
    }
    return JSON.parse(JSON.stringify(transcriptWindow(session, query)));
  }
  const emit = (type: string, data: object) => world.bus.emit(streamPath(session.id), { type, data });
  switch (action) {
    case "prompt": {
      const prompt = text(body.text);
      const item: Item = { id: "itm_demo_" + world.nextId(), role: "user", text: prompt, at: now() };
      session.items.push(item);
      if (!session.title) session.title = [...prompt].slice(0, 40).join("");
      session.updatedAt = now();
      emit("item", item);
      // A prompt during a running script is a follow-up to it; otherwise (also while a
      // question waits) it starts the script, and the question is left behind.
      if (!session.running) {
        session.pendingAsk = undefined;
        startRun(world, session, (run) => promptScript(world, run, prompt));
      }
      return { ok: true };
    }
    case "answer": {
      const requestId = text(body.requestId);
      const target = session.items.find((i) => (i.ask as Json | undefined)?.requestId === requestId);
      if (target) {
        target.ask = { ...(target.ask as Json), answered: true, answer: body.answer };
        session.updatedAt = now();
        emit("item", JSON.parse(JSON.stringify(target)));
        if (session.pendingAsk === requestId) {
          session.pendingAsk = undefined;
          startRun(world, session, (run) => answerScript(run, body.answer));
        }
      }
      return { ok: true };
    }
    case "relay":
      return { result: "HTTP 200 Successfully logged in." };
    case "abort":
      // The script may go on to its end, but the next prompt starts a run of its own.
      session.busy = false;
      session.running = false;
      session.pendingAsk = undefined;
      emit("status", { busy: false });
      return { ok: true };
    default:
      return method === "GET" ? [] : { ok: true, demo: true };
  }
}
