import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createDemoService } from "./service";
import { DEMO_REPLY } from "./agent";
import { memoryStorage } from "./world";

const NOW_MS = Date.UTC(2025, 2, 10, 4, 0, 10);

type Ev = { type: string; data: any };

async function chat(projectId = "") {
  const svc = createDemoService({ now: () => NOW_MS, delay: 0, storage: memoryStorage() });
  const { id } = (await svc.request("POST", "/api/agent/sessions", { projectId })) as { id: string };
  const events: Ev[] = [];
  svc.subscribe("/api/agent/sessions/" + id + "/stream", (m) => events.push(m as Ev));
  const base = "/api/agent/sessions/" + id;
  return {
    svc,
    id,
    events,
    prompt: (text: string) => svc.request("POST", base + "/prompt", { text }),
    abort: () => svc.request("POST", base + "/abort", {}),
    answer: (requestId: string, answer: unknown) => svc.request("POST", base + "/answer", { requestId, answer }),
    read: (q = "?turns=6") => svc.request("GET", base + q) as Promise<any>,
    /** Items as the transcript holds them now. */
    items: async () => (await svc.request("GET", base + "?limit=500")) as any,
  };
}

const replies = (items: any[]) => items.filter((i) => i.role === "assistant").map((i) => i.text);
const tools = (items: any[]) => items.filter((i) => i.role === "tool").map((i) => i.tool.name);
const lastBusy = (events: Ev[]) => events.filter((e) => e.type === "status").at(-1)?.data.busy;

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("prompt scripts", () => {
  test.each([
    {
      what: "扫描 and docker in a new session run the docker branch, not the onboarding",
      prompts: ["扫描本机 Docker，列出运行状态和异常容器"],
      tools: ["cv_docker_scan"],
      reply: "**6 个运行中，1 个已退出。** worker-1 的健康检查失败。\n\n本次仅扫描，未接入项目或创建采集器。",
    },
    {
      what: "负载 runs the command and the overview",
      prompts: ["查看服务器负载"],
      tools: ["cv_server_exec", "cv_overview"],
      reply: "查询完成。当前使用演示数据。",
    },
    {
      what: "a second unmatched prompt after the onboarding question gives the demo-mode reply",
      prompts: ["你好", "今天天气怎么样"],
      tools: ["cv_overview", "bash", "bash"],
      reply: DEMO_REPLY,
    },
    {
      what: "交给 Codex in the global scope makes a ticket of prj_lingxi's first alert",
      prompts: ["把最近的故障交给 codex 处理"],
      tools: ["cv_delivery"],
      reply: "已根据最近一条告警生成演示工单，点击「复制给 Codex」即可交接。",
    },
  ])("$what", async ({ prompts, tools: expected, reply }) => {
    const c = await chat();
    for (const p of prompts) {
      await c.prompt(p);
      await vi.advanceTimersByTimeAsync(20_000);
    }
    const { session } = await c.items();
    expect(tools(session.items)).toEqual(expected);
    expect(replies(session.items).at(-1)).toBe(reply);
    expect(lastBusy(c.events)).toBe(false);
  });

  test("the onboarding asks, waits busy for the answer, and the answer script sets up the site", async () => {
    const c = await chat();
    await c.prompt("帮我接入 Cloudflare");
    await vi.advanceTimersByTimeAsync(20_000);
    let { session, busy } = await c.items();
    const link = session.items.find((i: any) => i.role === "link");
    expect(link.link).toMatchObject({ title: "登录 Cloudflare", provider: "cloudflare", relay: true, done: false });
    const ask = session.items.at(-1);
    expect(ask.ask).toMatchObject({ title: "选择要接入监控的站点", kind: "ask", answered: false });
    expect(ask.ask.questions).toHaveLength(1);
    expect(ask.ask.questions[0]).toMatchObject({ question: "要把哪些 Cloudflare Zone 关联到「潮汐短链」？", multi: true });
    expect(ask.ask.questions[0].options.map((o: any) => o.description)).toEqual(["Workers · 24h 51.2 万请求", "Redirect Rules", "Pages"]);
    // Still busy: the run waits for the user.
    expect(busy).toBe(true);

    const [first, second] = ask.ask.questions[0].options.map((o: any) => o.label);
    await c.answer(ask.ask.requestId, { zones: [first, second] });
    const answered = c.events.filter((e) => e.type === "item" && e.data.id === ask.id).at(-1)!;
    expect(answered.data.ask).toMatchObject({ answered: true, answer: { zones: [first, second] } });
    await vi.advanceTimersByTimeAsync(20_000);
    ({ session, busy } = await c.items());
    expect(tools(session.items).slice(-4)).toEqual(["cv_upsert_resource", "bash", "cv_upsert_collector", "cv_upsert_widget"]);
    expect(session.items.find((i: any) => i.tool?.name === "cv_upsert_collector").tool.args).toMatchObject({ name: "Cloudflare 请求量", type: "command", interval_sec: 300, prefix: "cf." });
    expect(replies(session.items).at(-1)).toContain(first + "、" + second);
    expect(busy).toBe(false);
  });

  test("aborting during the docker scan leaves no final reply", async () => {
    const c = await chat();
    await c.prompt("docker 容器扫描");
    // Through the 400 ms pause and the thinking reply, into the 700 ms scan.
    for (let i = 0; i < 100 && !c.events.some((e) => e.type === "item" && e.data.tool?.status === "running"); i++) await vi.advanceTimersByTimeAsync(70);
    expect(c.events.some((e) => e.type === "tool_progress" && e.data.text === "正在读取容器运行状态…")).toBe(true);
    await c.abort();
    await vi.advanceTimersByTimeAsync(20_000);
    const { session, busy } = await c.items();
    expect(replies(session.items)).toEqual([]);
    expect(busy).toBe(false);
    // The next prompt starts a run of its own (the onboarding: no stage yet).
    await c.prompt("随便聊聊");
    await vi.advanceTimersByTimeAsync(20_000);
    expect(replies((await c.items()).session.items)).toEqual([expect.stringContaining("授权链接已发送")]);
  });

  test("a stop during the onboarding lets it run to its end, then says the session is idle", async () => {
    const c = await chat();
    await c.prompt("接入 cloudflare");
    await vi.advanceTimersByTimeAsync(1000);
    await c.abort();
    await vi.advanceTimersByTimeAsync(20_000);
    const { session, busy } = await c.items();
    expect(session.items.at(-1).ask).toMatchObject({ answered: false });
    expect(busy).toBe(false);
    // The page turns busy again on the steps sent after the stop, so the last word must be idle.
    expect(c.events.at(-1)).toEqual({ type: "status", data: { busy: false } });
    // The expired question no longer starts the answer script.
    await c.answer(session.items.at(-1).ask.requestId, { zones: ["go.chaoxi.link"] });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(tools((await c.items()).session.items)).not.toContain("cv_upsert_resource");
  });

  test("a reply is typed in pieces of 6 characters every 70 ms, then sent whole", async () => {
    const c = await chat();
    await c.prompt("今天的流量");
    expect(c.events.map((e) => e.type)).toEqual(["item", "status"]);
    await vi.advanceTimersByTimeAsync(400);
    const thinking = c.events.at(-1)!;
    expect(thinking).toMatchObject({ type: "item", data: { role: "thinking", text: "" } });
    const deltas = () => c.events.filter((e) => e.type === "delta" && e.data.id === thinking.data.id);
    await vi.advanceTimersByTimeAsync(69);
    expect(deltas()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(deltas().map((e) => e.data.text)).toEqual(["先读取当前项"]);
    await vi.advanceTimersByTimeAsync(70);
    expect(deltas()[1].data).toMatchObject({ text: "目的监控记录", offset: 6 });
    await vi.advanceTimersByTimeAsync(20_000);
    const full = "先读取当前项目的监控记录，核对最新一次采样时间和服务状态。";
    expect(deltas().map((e) => e.data.text).join("")).toBe(full);
    const whole = c.events.filter((e) => e.type === "item" && e.data.id === thinking.data.id).at(-1)!;
    expect(whole.data.text).toBe(full);
  });

  test("the ticket step's result carries the new ticket, which the delivery store lists first", async () => {
    const c = await chat("prj_lingxi");
    await c.prompt("生成工单");
    await vi.advanceTimersByTimeAsync(20_000);
    const step = (await c.items()).session.items.find((i: any) => i.tool?.name === "cv_delivery");
    expect(step.tool.args).toMatchObject({ op: "issue", ticket: { alertId: "alt_1", repoId: "api", suggestion: "核查故障版本、复现异常并补充回归测试。" } });
    const result = JSON.parse(step.tool.result);
    expect(result).toMatchObject({ projectId: "prj_lingxi", title: "任务失败：用户画像刷新" });
    const store: any = await c.svc.request("GET", "/api/projects/prj_lingxi/delivery");
    expect(store.tickets[0].id).toBe(result.ticketId);
    expect(store.tickets[0].prompt).toBe(result.prompt);
  });

  test("a project without alerts says so", async () => {
    const c = await chat("prj_mira");
    await c.prompt("生成工单");
    await vi.advanceTimersByTimeAsync(20_000);
    expect(replies((await c.items()).session.items)).toEqual(["该演示项目暂时没有可关联的告警。"]);
  });

  test("deleting a session stops its script", async () => {
    const c = await chat();
    await c.prompt("docker");
    await vi.advanceTimersByTimeAsync(500);
    const before = c.events.length;
    await c.svc.request("DELETE", "/api/agent/sessions/" + c.id);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(c.events.length).toBe(before);
    await expect(c.read()).rejects.toThrow("会话不存在");
  });
});

describe("session lists", () => {
  const list = async (query: string) => {
    const svc = createDemoService({ now: () => NOW_MS, delay: 0, storage: memoryStorage() });
    return ((await svc.request("GET", "/api/agent/sessions?" + query)) as any[]).map((s) => s.id);
  };
  test.each([
    ["project=", ["sample-0", "sample-1", "sample-2"]],
    ["project=prj_lingxi", ["sample-3", "sample-4"]],
    ["all=1", ["sample-0", "sample-1", "sample-2", "sample-3", "sample-4"]],
    ["all=1&limit=2", ["sample-0", "sample-1"]],
    ["all=1&before=sample-1", ["sample-2", "sample-3", "sample-4"]],
    ["project=&q=%E6%9C%8D%E5%8A%A1%E5%99%A8", ["sample-2"]],
    ["all=1&q=XYZ", []],
  ])("%s", async (query, ids) => {
    expect(await list(query)).toEqual(ids);
  });

  test("summaries count items and turns; the first sample holds its thinking and two steps", async () => {
    const svc = createDemoService({ now: () => NOW_MS, delay: 0, storage: memoryStorage() });
    const [first] = (await svc.request("GET", "/api/agent/sessions?project=")) as any[];
    expect(first).toMatchObject({ id: "sample-0", title: "检查项目运行状况", items: 5, turns: 1 });
    const t: any = await svc.request("GET", "/api/agent/sessions/sample-0");
    expect(t.session.items.map((i: any) => i.tool?.name ?? i.role)).toEqual(["user", "thinking", "cv_overview", "cv_tasks", "assistant"]);
    expect(t.session.items[3].tool.args).toEqual({ project_id: "prj_lingxi", limit: 5 });
    await expect(svc.request("POST", "/api/agent/sessions/nope/prompt", { text: "x" })).rejects.toThrow("会话不存在");
    expect(await svc.request("POST", "/api/agent/sessions/sample-0/relay", { url: "http://localhost:8976/oauth/callback?code=1" })).toEqual({
      result: "HTTP 200 Successfully logged in.",
    });
  });
});

describe("transcript windows", () => {
  test("turns 6 starts at the sixth-last user message and reports hasMore", async () => {
    const c = await chat();
    for (let n = 1; n <= 8; n++) {
      await c.prompt(n === 1 ? "你好" : "第 " + n + " 个问题");
      await vi.advanceTimersByTimeAsync(20_000);
    }
    const { session, hasMore, busy } = await c.read();
    expect(busy).toBe(false);
    expect(session.items[0]).toMatchObject({ role: "user", text: "第 3 个问题" });
    expect(session.items.filter((i: any) => i.role === "user")).toHaveLength(6);
    expect(hasMore).toBe(true);
    const older = await c.read("?turns=6&before=" + session.items[0].id);
    expect(older.session.items[0]).toMatchObject({ role: "user", text: "你好" });
    expect(older.hasMore).toBe(false);
    await expect(c.read("?turns=6&before=itm_gone")).rejects.toThrow("更早的记录已不在保留范围内");
  });

  test("a busy session's window reaches back one turn further", async () => {
    const c = await chat();
    for (let n = 1; n <= 7; n++) {
      await c.prompt("第 " + n + " 个问题");
      await vi.advanceTimersByTimeAsync(20_000);
    }
    await c.prompt("第 8 个问题 docker");
    await vi.advanceTimersByTimeAsync(100);
    const { session, busy } = await c.read();
    expect(busy).toBe(true);
    expect(session.items.filter((i: any) => i.role === "user")).toHaveLength(7);
  });

  test("the first prompt titles an untitled session with its first 40 characters", async () => {
    const c = await chat();
    const long = "帮".repeat(45);
    await c.prompt(long);
    expect((await c.read()).session.title).toBe("帮".repeat(40));
  });
});

describe("delivery store", () => {
  const path = "/api/projects/prj_lingxi/delivery";
  const make = () => createDemoService({ now: () => NOW_MS, delay: 0, storage: memoryStorage() });

  test("an issue without alert and without evidence fails", async () => {
    await expect(make().request("POST", path, { op: "issue", ticket: { title: "无证据" } })).rejects.toThrow("请填写标题和证据，或选择告警");
  });

  test("a ticket prompt holds its parts in order", async () => {
    const svc = make();
    const t: any = await svc.request("POST", path, { op: "issue", ticket: { title: "接口 500", evidence: "日志：upstream reset", repoId: "web" } });
    expect(t).toMatchObject({ title: "接口 500", evidence: "日志：upstream reset", severity: "warning", status: "open", deploymentId: "r1" });
    const lines = t.prompt.split("\n");
    expect(lines[2]).toBe("项目 灵犀写作 · 工单 " + t.id);
    expect(lines[3]).toBe("故障 接口 500 · " + t.at);
    expect(lines[4]).toBe("服务 前端站点 https://git.example.com/lingxi/web.git");
    expect(lines[5]).toBe("故障前最近成功部署 614a293 v2.4.1");
    expect(lines.slice(7, 9)).toEqual(["现场证据", "日志：upstream reset"]);
    expect(lines.slice(10, 12)).toEqual(["初步判断（需要验证）", "待排查"]);
    expect(lines.slice(13, 15)).toEqual(["修复与验证建议", "先复现问题，再做最小修复并补充回归测试。"]);
    expect(((await svc.request("GET", path)) as any).tickets[0].id).toBe(t.id);
  });

  test("ticket ids are the time in milliseconds, kept apart within one millisecond", async () => {
    let now = NOW_MS;
    const svc = createDemoService({ now: () => now, delay: 0, storage: memoryStorage() });
    await svc.request("GET", path); // the seeded ticket takes the first millisecond
    now += 5000;
    const issue = () => svc.request("POST", path, { op: "issue", ticket: { alertId: "alt_1" } }) as Promise<any>;
    expect((await issue()).id).toBe(String(now));
    expect((await issue()).id).toBe(String(now) + "-1");
    now += 1;
    expect((await issue()).id).toBe(String(now));
  });

  test.each([
    [{ files: "*" }, "src/worker.py"],
    [{ files: "worker" }, "src/worker.py"],
    [{ files: "main.go" }, "未找到匹配的源码文件"],
    [{ file: "src/worker.py", base: "72c4ef1" }, "- RETRY_DELAY = 2\n+ RETRY_DELAY = 0.5"],
    [{ file: "src/worker.py", line: 12 }, "12: RETRY_DELAY = 0.5"],
    [{ base: "72c4ef1" }, "M src/worker.py"],
  ])("inspect %o answers its text", async (query, expected) => {
    const out: any = await make().request("POST", path, { op: "inspect", id: "api", revision: "72c4ef1", ...query });
    expect(out).toEqual({ head: "8dba925", revision: "72c4ef1", text: expected });
  });

  test("bind updates a known repository or adds one; unbind removes it", async () => {
    const svc = make();
    await svc.request("POST", path, { op: "bind", id: "web", repo: { url: "https://git.example.com/lingxi/site.git", branch: "dev" } });
    const added: any = await svc.request("POST", path, { op: "bind", repo: { directory: "/srv/x", serverId: "srv_hk1", name: "任务" } });
    let store: any = await svc.request("GET", path);
    expect(store.repos.find((r: any) => r.id === "web")).toMatchObject({ url: "https://git.example.com/lingxi/site.git", branch: "dev", name: "前端站点" });
    expect(store.repos.map((r: any) => r.id)).toEqual(["api", "web", added.id]);
    await svc.request("POST", path, { op: "unbind", id: "web" });
    store = await svc.request("GET", path);
    expect(store.repos.map((r: any) => r.id)).toEqual(["api", added.id]);
  });

  test("deploys keep releases newest first, whatever zone their time is written in", async () => {
    const svc = make();
    // 2 hours ago, written in UTC+8: newer than r3 (3 hours ago), older than now.
    const at = new Date(NOW_MS - 2 * 3600_000 + 8 * 3600_000).toISOString().replace("Z", "+08:00");
    const rel: any = await svc.request("POST", path, { op: "deploy", release: { repoId: "api", sha: "9abc123", version: "v2.4.3", status: "success", at } });
    expect(rel).toMatchObject({ name: "后端服务", source: "panel" });
    const store: any = await svc.request("GET", path);
    expect(store.releases.map((r: any) => r.id)).toEqual([rel.id, "r3", "r2", "r1", "r0"]);
    const links: any = await svc.request("GET", "/api/repository-links");
    expect(links.find((l: any) => l.id === "api")).toMatchObject({ projectId: "prj_lingxi", sha: "9abc123", version: "v2.4.3" });
  });
});
