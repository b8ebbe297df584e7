import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { ChatApi } from "./api";
import { ChatController, LIST_FAILED, READ_FAILED, type ChatDeps } from "./chat";
import type { Item, SessionSummary, Transcript } from "./types";

const summary = (id: string, hour: number, title = id): SessionSummary => ({
  id,
  projectId: "",
  title,
  createdAt: "2025-03-10T00:00:00Z",
  updatedAt: `2025-03-10T${String(hour).padStart(2, "0")}:00:00Z`,
  items: 2,
  turns: 1,
});
const user = (id: string, text = id): Item => ({ id, role: "user", text });
const reply = (id: string, text = id): Item => ({ id, role: "assistant", text });

type Pending<T> = { resolve: (v: T) => void; reject: (e: unknown) => void };

/** A fake server: list pages and transcripts per session; reads can be held to race them. */
function world(opts: { sessions?: SessionSummary[]; transcripts?: Record<string, Transcript> } = {}) {
  const calls: string[] = [];
  const streams = new Map<string, { onMessage: (m: unknown) => void; onConnection: (c: boolean) => void; stopped: boolean }>();
  let holdReads = false;
  const held: Pending<Transcript>[] = [];
  const state = {
    sessions: opts.sessions ?? [],
    transcripts: opts.transcripts ?? ({} as Record<string, Transcript>),
    failList: false,
    failPrompt: null as string | null,
    failAbort: false,
  };
  const api: ChatApi = {
    listSessions: vi.fn(async (_p: string, o: { q?: string; before?: string } = {}) => {
      calls.push("list" + (o.q ? " q=" + o.q : "") + (o.before ? " before=" + o.before : ""));
      if (state.failList) throw new Error("boom");
      let list = state.sessions.filter((s) => !o.q || s.title.toLowerCase().includes(o.q.toLowerCase()));
      if (o.before) list = list.slice(list.findIndex((s) => s.id === o.before) + 1);
      return list.slice(0, 12);
    }),
    createSession: vi.fn(async () => {
      calls.push("create");
      const s = summary("new" + state.sessions.length, 23, "");
      state.sessions = [s, ...state.sessions];
      state.transcripts[s.id] = { session: { id: s.id, projectId: "", title: "", items: [] }, busy: false, hasMore: false };
      return { id: s.id };
    }),
    readTranscript: vi.fn((id: string, before?: string) => {
      calls.push("read " + id + (before ? " before=" + before : ""));
      if (holdReads) return new Promise<Transcript>((resolve, reject) => held.push({ resolve, reject }));
      const t = state.transcripts[id];
      return t ? Promise.resolve(structuredClone(t)) : Promise.reject(new Error("会话不存在"));
    }),
    sendPrompt: vi.fn(async (id: string, text: string) => {
      calls.push("prompt " + id + " " + text);
      if (state.failPrompt) throw new Error(state.failPrompt);
    }),
    abort: vi.fn(async (id: string) => {
      calls.push("abort " + id);
      if (state.failAbort) throw new Error("net");
    }),
    rename: vi.fn(async (id: string, title: string) => {
      calls.push("rename " + id + " " + title);
      state.sessions = state.sessions.map((s) => (s.id === id ? { ...s, title } : s));
    }),
    remove: vi.fn(async (id: string) => {
      calls.push("delete " + id);
      state.sessions = state.sessions.filter((s) => s.id !== id);
    }),
    answer: vi.fn(async () => undefined),
    relay: vi.fn(async () => ({ result: "ok" })),
    submitForm: vi.fn(async () => undefined),
    subscribe: vi.fn((id, onMessage, onConnection) => {
      const s = { onMessage, onConnection, stopped: false };
      streams.set(id, s);
      return () => void (s.stopped = true);
    }),
  };
  const frames: (() => void)[] = [];
  const store = new Map<string, string>();
  const notices: [string, string][] = [];
  const invalidated: string[][] = [];
  const runs: string[] = [];
  const deps: ChatDeps = {
    api,
    connectionId: "c1",
    storage: { get: (k) => store.get(k) ?? null, set: (k, v) => void store.set(k, v), remove: (k) => void store.delete(k) },
    notify: (text, kind = "info") => void notices.push([kind, text]),
    invalidate: (...names) => void invalidated.push(names),
    frame: (cb) => {
      frames.push(cb);
      return () => {
        const i = frames.indexOf(cb);
        if (i >= 0) frames.splice(i, 1);
      };
    },
    onVisible: () => () => {},
    setTimeout: (cb, ms) => setTimeout(cb, ms),
    clearTimeout: (h) => clearTimeout(h as number),
    onRun: (n) => void runs.push(`${n.kind} ${n.sessionId} ${n.title}`),
  };
  return {
    runs,
    api,
    deps,
    calls,
    state,
    store,
    notices,
    invalidated,
    stream: (id: string) => streams.get(id)!,
    emit: (id: string, type: string, data: object) => streams.get(id)!.onMessage({ type, data }),
    nextFrame: () => frames.splice(0).forEach((f) => f()),
    hold: (on: boolean) => (holdReads = on),
    held,
  };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

async function open(w: ReturnType<typeof world>, projectId = "", draft?: string) {
  const c = new ChatController(w.deps, projectId, draft);
  c.start();
  await settle();
  return c;
}

const transcript = (id: string, items: Item[], busy = false, hasMore = false): Transcript => ({
  session: { id, projectId: "", title: id, items },
  busy,
  hasMore,
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("opening a scope", () => {
  const sessions = [summary("b", 9), summary("a", 10), summary("c", 8)];
  const transcripts = { a: transcript("a", [user("a1"), reply("a2")]), b: transcript("b", [user("b1")]), c: transcript("c", []) };

  test("the newest session is selected when nothing is stored; the global key ends with a dot", async () => {
    const w = world({ sessions, transcripts });
    const c = await open(w);
    expect(c.getState().sessions.map((s) => s.id)).toEqual(["a", "b", "c"]);
    expect(c.getState()).toMatchObject({ selectedId: "a", loading: false });
    expect(c.getState().items.map((i) => i.id)).toEqual(["a1", "a2"]);
    expect([...w.store.entries()]).toEqual([["cv.chat.c1.", "a"]]);
  });

  test.each([
    ["a stored session in the list is selected again", "b", "b"],
    ["a stored id no longer on the first page falls back to the newest", "gone", "a"],
  ])("%s", async (_what, stored, selected) => {
    const w = world({ sessions, transcripts });
    w.store.set("cv.chat.c1.prj_x", stored);
    const c = await open(w, "prj_x");
    expect(c.getState().selectedId).toBe(selected);
  });

  test("with a handed-in draft no session is selected, and sending creates one", async () => {
    const w = world({ sessions, transcripts });
    const c = await open(w, "", "请只读排查");
    expect(c.getState()).toMatchObject({ selectedId: null, composer: "请只读排查", loading: false });
    await c.send();
    await settle();
    expect(w.calls.filter((x) => x.startsWith("create") || x.startsWith("prompt"))).toEqual(["create", "prompt new3 请只读排查"]);
    expect(c.getState()).toMatchObject({ selectedId: "new3", composer: "", sending: false });
  });

  test.each([
    ["the list", (w: ReturnType<typeof world>) => (w.state.failList = true), LIST_FAILED],
    ["the transcript", (w: ReturnType<typeof world>) => delete (w.state.transcripts as Record<string, unknown>).a, READ_FAILED],
  ])("a failed read of %s shows its banner; the banner retries", async (_what, breakIt, banner) => {
    const w = world({ sessions, transcripts: { ...transcripts } });
    breakIt(w);
    const c = await open(w);
    expect(c.getState()).toMatchObject({ error: banner, loading: false });
    w.state.failList = false;
    w.state.transcripts.a = transcripts.a;
    await c.openScope();
    await settle();
    expect(c.getState()).toMatchObject({ error: null, selectedId: "a" });
  });

  test("exactly 12 entries offer more; the next page asks before the last one", async () => {
    const many = Array.from({ length: 14 }, (_, i) => summary("s" + i, 22 - i));
    const w = world({ sessions: many, transcripts: { s0: transcript("s0", []) } });
    const c = await open(w);
    const items = c.getState().items;
    expect(c.moreSessions()).toBe(true);
    await c.loadMoreSessions();
    expect(w.calls).toContain("list before=s11");
    expect(c.getState().sessions).toHaveLength(14);
    expect(c.moreSessions()).toBe(false);
    // The open chat stays as it was: no second read, no new stream.
    expect(w.calls.filter((x) => x.startsWith("read "))).toEqual(["read s0"]);
    expect(w.api.subscribe).toHaveBeenCalledTimes(1);
    expect(c.getState().items).toBe(items);
  });

  test.each([
    ["the session list", false],
    ["the transcript", true],
  ])("text typed while %s loads stays in the composer", async (_what, holdRead) => {
    const w = world({ sessions, transcripts });
    w.hold(holdRead);
    const c = new ChatController(w.deps, "");
    c.start();
    c.setComposer("先打的字");
    await settle();
    if (holdRead) {
      expect(c.getState()).toMatchObject({ selectedId: "a", loading: true });
      c.setComposer("先打的字，接着打");
      w.held.splice(0).forEach((p) => p.resolve(structuredClone(transcripts.a)));
      await settle();
    }
    expect(c.getState()).toMatchObject({ selectedId: "a", loading: false, composer: holdRead ? "先打的字，接着打" : "先打的字" });
  });

  test("drafts stay with their sessions", async () => {
    const w = world({ sessions, transcripts });
    const c = await open(w);
    c.setComposer("给 a 的草稿");
    c.select("b");
    await settle();
    expect(c.getState().composer).toBe("");
    c.select("a");
    await settle();
    expect(c.getState().composer).toBe("给 a 的草稿");
  });
});

describe("following a session", () => {
  const sessions = [summary("a", 10)];

  test("events queue until the next frame, and a status event applies the queue first", async () => {
    const w = world({ sessions, transcripts: { a: transcript("a", [user("q")]) } });
    const c = await open(w);
    w.emit("a", "delta", { id: "r", text: "你好" });
    w.emit("a", "delta", { id: "r", text: "，世界" });
    expect(c.getState().items).toHaveLength(1);
    w.nextFrame();
    expect(c.getState().items[1]).toMatchObject({ id: "r", text: "你好，世界", streaming: true });
    expect(c.getState().busy).toBe(true);
    w.emit("a", "delta", { id: "r", text: "！" });
    w.emit("a", "status", { busy: false });
    expect(c.getState()).toMatchObject({ busy: false });
    expect(c.getState().items[1].text).toBe("你好，世界！");
  });

  test("a new card waiting for the user tells of a waiting run, and the end of a run of its finishing", async () => {
    const w = world({ sessions: [summary("a", 10, "重启服务")], transcripts: { a: transcript("a", [user("q")], true) } });
    await open(w);
    const ask = { id: "k", role: "ask", ask: { kind: "confirm", questions: [] } };
    w.emit("a", "item", ask);
    w.emit("a", "item", ask); // the same card again, updated
    w.nextFrame();
    w.emit("a", "item", { ...ask, ask: { ...ask.ask, answered: true } });
    w.emit("a", "item", { id: "r", role: "assistant", text: "好" });
    w.emit("a", "item", { id: "l", role: "link", link: { url: "https://example.com/device", done: true } }); // already done
    w.emit("a", "item", { id: "f", role: "form", form: { requestId: "f1", fields: [] } });
    w.nextFrame();
    w.emit("a", "status", { busy: false });
    w.emit("a", "status", { busy: false }); // already idle: no second finish
    expect(w.runs).toEqual(["waiting a 重启服务", "waiting a 重启服务", "finished a 重启服务"]);
  });

  test("a read that returns while events arrive keeps the streaming text and busy", async () => {
    const w = world({ sessions, transcripts: { a: transcript("a", [user("q")]) } });
    const c = await open(w);
    w.hold(true);
    // A reconnection rereads the transcript; events keep arriving meanwhile.
    w.stream("a").onConnection(true);
    w.stream("a").onConnection(false);
    expect(c.getState().disconnected).toBe(true);
    w.stream("a").onConnection(true);
    expect(c.getState().disconnected).toBe(false);
    expect(w.held).toHaveLength(1);
    w.emit("a", "delta", { id: "r", text: "一段更长的回答" });
    w.held[0].resolve(transcript("a", [user("q"), reply("r", "一段")], false));
    await settle();
    expect(c.getState().items[1]).toMatchObject({ text: "一段更长的回答", streaming: true });
    expect(c.getState().busy).toBe(true);
  });

  test("only a reconnection after the first connection rereads the transcript", async () => {
    const w = world({ sessions, transcripts: { a: transcript("a", []) } });
    await open(w);
    const reads = () => w.calls.filter((x) => x.startsWith("read")).length;
    expect(reads()).toBe(1);
    w.stream("a").onConnection(true);
    await settle();
    expect(reads()).toBe(1);
    w.stream("a").onConnection(false);
    w.stream("a").onConnection(true);
    await settle();
    expect(reads()).toBe(2);
  });

  test("a run that changed the board refetches the project views when it ends", async () => {
    const w = world({ sessions, transcripts: { a: transcript("a", [user("q")], true) } });
    await open(w);
    w.emit("a", "item", { id: "t", role: "tool", tool: { callId: "t", name: "cv_upsert_widget", args: {}, status: "done" } });
    w.emit("a", "status", { busy: false });
    expect(w.invalidated).toEqual([["project", "overview", "servers", "alerts", "delivery", "repository-links"]]);
    // The next run without such a tool refetches nothing.
    w.emit("a", "item", { id: "t2", role: "tool", tool: { callId: "t2", name: "cv_get_topology", args: {}, status: "done" } });
    w.emit("a", "status", { busy: false });
    expect(w.invalidated).toHaveLength(1);
  });

  test("stop sends the abort; the status event ends the run; a failed stop says so", async () => {
    const w = world({ sessions, transcripts: { a: transcript("a", [user("q")], true) } });
    const c = await open(w);
    expect(c.getState().busy).toBe(true);
    await c.stop();
    expect(w.calls).toContain("abort a");
    w.emit("a", "status", { busy: false });
    expect(c.getState().busy).toBe(false);
    w.state.failAbort = true;
    await c.stop();
    expect(w.notices.at(-1)).toEqual(["error", "停止失败，请检查连接"]);
  });

  test("leaving the view or another session ends the old subscription; later events are dropped", async () => {
    const w = world({ sessions: [summary("a", 10), summary("b", 9)], transcripts: { a: transcript("a", []), b: transcript("b", []) } });
    const c = await open(w);
    const a = w.stream("a");
    c.select("b");
    await settle();
    expect(a.stopped).toBe(true);
    a.onMessage({ type: "item", data: { id: "x", role: "assistant", text: "旧会话的" } });
    w.nextFrame();
    expect(c.getState().items).toEqual([]);
    const b = w.stream("b");
    c.dispose();
    expect(b.stopped).toBe(true);
  });

  test("older items go in front; more exist only while the answer says so and returned something", async () => {
    const w = world({ sessions, transcripts: { a: transcript("a", [user("q3"), reply("r3")], false, true) } });
    const c = await open(w);
    w.api.readTranscript = vi.fn(async () => transcript("a", [user("q1"), reply("r1"), user("q3")], false, true));
    expect(await c.loadOlder()).toBe(true);
    expect(c.getState().items.map((i) => i.id)).toEqual(["q1", "r1", "q3", "r3"]);
    expect(c.getState().hasMore).toBe(true);
    w.api.readTranscript = vi.fn(async () => transcript("a", [], false, true));
    expect(await c.loadOlder()).toBe(false);
    expect(c.getState().hasMore).toBe(false);
  });

  test("the whole transcript reads every earlier page first; a failed read gives none", async () => {
    const w = world({ sessions, transcripts: { a: transcript("a", [user("q3"), reply("r3")], false, true) } });
    const c = await open(w);
    const pages = [transcript("a", [user("q2"), reply("r2")], false, true), transcript("a", [user("q1"), reply("r1")], false, false)];
    w.api.readTranscript = vi.fn(async () => pages.shift()!);
    const whole = await c.wholeTranscript();
    expect(whole?.items.map((i) => i.id)).toEqual(["q1", "r1", "q2", "r2", "q3", "r3"]);

    const w2 = world({ sessions, transcripts: { a: transcript("a", [user("q3")], false, true) } });
    const c2 = await open(w2);
    w2.api.readTranscript = vi.fn(async () => Promise.reject(new Error("网络中断")));
    expect(await c2.wholeTranscript()).toBeNull();
  });
});

describe("sending and managing sessions", () => {
  const sessions = [summary("a", 10), summary("b", 9)];
  const transcripts = () => ({ a: transcript("a", []), b: transcript("b", []) });

  test("a new session gets what is typed while it is created; the old one keeps its draft", async () => {
    const w = world({ sessions, transcripts: transcripts() });
    const c = await open(w);
    c.setComposer("a 的草稿");
    const made = c.newSession();
    expect(c.getState().composer).toBe("");
    c.setComposer("还没发的话");
    expect(await made).toBe(true);
    await settle();
    expect(c.getState()).toMatchObject({ selectedId: "new2", composer: "还没发的话" });
    c.select("a");
    await settle();
    expect(c.getState().composer).toBe("a 的草稿");
  });

  test("a prompt sent while the new session is made goes to it once, never to the old one", async () => {
    const w = world({ sessions, transcripts: transcripts() });
    const c = await open(w);
    let release = () => {};
    const create = w.api.createSession;
    vi.mocked(create).mockImplementationOnce((p) => new Promise((done) => (release = () => done(create(p)))));
    const made = c.newSession();
    c.setComposer("新问题");
    await c.send();
    // A second Enter while it waits sends nothing more.
    await c.send("新问题");
    expect(w.calls.some((x) => x.startsWith("prompt"))).toBe(false);
    expect(c.getState()).toMatchObject({ composer: "", sending: true });
    release();
    expect(await made).toBe(true);
    await settle();
    expect(w.calls.filter((x) => x.startsWith("prompt"))).toEqual(["prompt new2 新问题"]);
    expect(c.getState()).toMatchObject({ selectedId: "new2", composer: "", sending: false });
  });

  test("a prompt waiting for a session that could not be made returns to the composer", async () => {
    const w = world({ sessions, transcripts: transcripts() });
    const c = await open(w);
    vi.mocked(w.api.createSession).mockRejectedValueOnce(new Error("服务端繁忙"));
    const made = c.newSession();
    c.setComposer("新问题");
    await c.send();
    expect(await made).toBe(false);
    expect(w.notices).toEqual([["error", "服务端繁忙"]]);
    expect(c.getState()).toMatchObject({ composer: "新问题", sending: false, selectedId: "a" });
    expect(w.calls.some((x) => x.startsWith("prompt"))).toBe(false);
  });

  test("a failed prompt shows the server's message and puts the text back", async () => {
    const w = world({ sessions, transcripts: transcripts() });
    const c = await open(w);
    w.state.failPrompt = "模型未配置";
    c.setComposer("检查一下");
    await c.send();
    expect(w.notices).toEqual([["error", "模型未配置"]]);
    expect(c.getState()).toMatchObject({ composer: "检查一下", sending: false });
  });

  test.each([["   "], [""]])("blank text %j is not sent", async (text) => {
    const w = world({ sessions, transcripts: transcripts() });
    const c = await open(w);
    await c.send(text);
    expect(w.calls.some((x) => x.startsWith("prompt"))).toBe(false);
  });

  test("deleting the selected session selects the next one and clears the stored key first", async () => {
    const w = world({ sessions, transcripts: transcripts() });
    const c = await open(w);
    expect(await c.remove("a")).toBe(true);
    await settle();
    expect(c.getState().selectedId).toBe("b");
    expect(c.getState().sessions.map((s) => s.id)).toEqual(["b"]);
    expect(w.store.get("cv.chat.c1.")).toBe("b");
    expect(w.notices.at(-1)).toEqual(["info", "已删除会话"]);
    await c.remove("b");
    await settle();
    expect(c.getState()).toMatchObject({ selectedId: null, items: [] });
    expect(w.store.has("cv.chat.c1.")).toBe(false);
  });

  test("a rename replaces the title in the list and the search results", async () => {
    const w = world({ sessions, transcripts: transcripts() });
    const c = await open(w);
    c.setSearch("b");
    await vi.advanceTimersByTimeAsync(219);
    expect(w.calls.some((x) => x.includes("q="))).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(w.calls).toContain("list q=b");
    expect(await c.rename("b", "  新标题 ")).toBe(true);
    expect(w.calls).toContain("rename b 新标题");
    expect(c.getState().sessions.find((s) => s.id === "b")?.title).toBe("新标题");
    expect(c.getState().searchResults?.[0].title).toBe("新标题");
    expect(w.notices.at(-1)).toEqual(["info", "已修改会话标题"]);
  });
});
