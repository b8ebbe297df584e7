// Demo agent sessions. The replies are canned: nothing is executed.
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
  stage?: string;
};

export const DEMO_REPLY =
  "这是演示模式，Agent 不会真正执行命令。连接你自己的 Corvane 服务端后，这里就是 oh-my-pi 驱动的运维 Agent：它可以安装 CLI、引导授权、SSH 到服务器、配置采集器和面板。";
export const NO_SESSION = "会话不存在";
export const OUT_OF_RANGE = "更早的记录已不在保留范围内";

const text = (v: unknown) => (typeof v === "string" ? v : "");
const sessionsOf = new WeakMap<World, Session[]>();

const SAMPLES: [string, string, string, string][] = [
  ["", "检查项目运行状况", "帮我检查一下所有项目的运行状况", "4 个项目中 **灵犀写作** 有 1 条未处理的任务失败告警，**北斗 API 网关** 的 sh-core-2 磁盘使用率偏高，其余项目运行正常。"],
  ["", "接入潮汐短链", "把潮汐短链的 Cloudflare 接入监控", "已关联 Cloudflare Zone，并创建了「Cloudflare 请求量」采集器，每 5 分钟采集一次。"],
  ["", "整理服务器清单", "整理一下现在接入的服务器", "共 3 台服务器：本机 corvane-hk、hk-api-1（腾讯云香港）和 sh-core-2（阿里云上海，磁盘偏高）。"],
  ["prj_lingxi", "分析画像刷新任务", "用户画像刷新为什么失败了？", "任务在调用上游模型时收到 429 限流，重试 3 次后放弃。建议调大重试间隔，或在高峰期降低并发。"],
  ["prj_lingxi", "查看应用资源", "这个项目用了哪些资源？", "前端在 EdgeOne Pages，经 EdgeOne 加速；后端 lingxi-api 与 lingxi-worker 运行在 hk-api-1 的 Docker 中。"],
];

function sessions(world: World): Session[] {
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
  return { session: { ...s, items: s.items.slice(start, end) }, busy: s.busy, hasMore: start > 0 };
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
      session.busy = true;
      emit("status", { busy: true });
      setTimeout(() => {
        if (!session.busy) return;
        const reply: Item = { id: "itm_demo_" + world.nextId(), role: "assistant", text: DEMO_REPLY, at: now() };
        session.items.push(reply);
        session.updatedAt = now();
        session.busy = false;
        emit("item", reply);
        emit("status", { busy: false });
      }, 400);
      return { ok: true };
    }
    case "answer": {
      const target = session.items.find((i) => (i.ask as Json | undefined)?.requestId === text(body.requestId));
      if (target) target.ask = { ...(target.ask as Json), answered: true, answer: body.answer };
      return { ok: true };
    }
    case "relay":
      return { result: "HTTP 200 Successfully logged in." };
    case "abort":
      session.busy = false;
      emit("status", { busy: false });
      return { ok: true };
    default:
      return method === "GET" ? [] : { ok: true, demo: true };
  }
}
