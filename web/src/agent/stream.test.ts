import { describe, expect, test } from "vitest";
import { applyEvents, mergeSessionPage, mergeTranscript, searchView, type StreamState } from "./stream";
import type { Item, SessionSummary } from "./types";

const state = (items: Item[] = [], busy = false): StreamState => ({ items, busy, boardChanged: false });
const delta = (id: string, text: string, offset?: number, extra: object = {}) => ({ type: "delta", data: { id, text, offset, ...extra } });
const item = (data: Partial<Item> & { id: string }) => ({ type: "item", data: { role: "assistant", text: "", ...data } });
const tool = (id: string, status: string, name = "bash", result = "") => ({
  type: "item",
  data: { id, role: "tool", tool: { callId: id, name, args: {}, status, result } },
});

describe("applying session events", () => {
  test.each([
    ["pieces append to the item", [item({ id: "a" }), delta("a", "你好"), delta("a", "，世界")], "你好，世界"],
    ["a repeat of shown text changes nothing", [delta("a", "abc", 0), delta("a", "abc", 0), delta("a", "b", 1)], "abc"],
    ["an offset inside the text replaces what follows it", [delta("a", "abcdef"), delta("a", "XYZW", 4)], "abcdXYZW"],
    ["an offset without a piece beyond the text is a repeat", [delta("a", "abcdef"), delta("a", "XY", 2)], "abcdef"],
    ["a later whole item replaces the streamed text", [delta("a", "部分"), item({ id: "a", text: "完整回答" })], "完整回答"],
  ])("%s", (_what, events, text) => {
    const next = applyEvents(state(), events);
    expect(next.items).toHaveLength(1);
    expect(next.items[0].text).toBe(text);
  });

  test("a delta for an unknown id creates a streaming item that the later item event ends", () => {
    const a = applyEvents(state(), [delta("x", "思", undefined, { role: "thinking", at: "2025-03-10T04:00:00Z" })]);
    expect(a.items[0]).toMatchObject({ id: "x", role: "thinking", text: "思", streaming: true, at: "2025-03-10T04:00:00Z" });
    expect(applyEvents(state(), [delta("y", "答")]).items[0]).toMatchObject({ role: "assistant", streaming: true });
    const b = applyEvents(a, [item({ id: "x", role: "thinking", text: "思考完毕" })]);
    expect(b.items[0].streaming).toBeUndefined();
    expect(b.items[0].text).toBe("思考完毕");
  });

  test("events of one batch find the items created earlier in it; other types are ignored", () => {
    const next = applyEvents(state(), [
      { type: "delta", data: { id: "a", text: "一" } },
      { type: "mystery", data: { id: "a", text: "!" } },
      { data: { id: "a" } },
      { type: "delta", data: { id: "a", text: "二" } },
      tool("t", "running"),
      { type: "tool_progress", data: { id: "t", text: "line 1\nline 2" } },
    ]);
    expect(next.items.map((i) => i.id)).toEqual(["a", "t"]);
    expect(next.items[0].text).toBe("一二");
    expect(next.items[1].tool?.result).toBe("line 1\nline 2");
    expect(next.items[1].progressSeen).toBe(true);
  });

  test("tool progress for a finished or unknown tool is ignored", () => {
    const done = applyEvents(state(), [tool("t", "done", "bash", "ok")]);
    expect(applyEvents(done, [{ type: "tool_progress", data: { id: "t", text: "late" } }]).items[0].tool?.result).toBe("ok");
    expect(applyEvents(state(), [{ type: "tool_progress", data: { id: "nope", text: "x" } }]).items).toEqual([]);
  });

  test.each([
    ["a delta sets busy", state(), [delta("a", "x")], true],
    ["a running tool sets busy", state(), [tool("t", "running")], true],
    ["a finished tool leaves busy alone", state(), [tool("t", "done")], false],
    ["status flips it off", state([], true), [{ type: "status", data: { busy: false } }], false],
    ["status flips it on", state(), [{ type: "status", data: { busy: true } }], true],
    ["the last event of the batch wins", state(), [delta("a", "x"), { type: "status", data: { busy: false } }], false],
  ])("%s", (_what, from, events, busy) => {
    expect(applyEvents(from, events).busy).toBe(busy);
  });

  test.each([
    ["cv_upsert_widget", "done", true],
    ["cv_set_topology", "done", true],
    ["cv_monitor_resource", "done", true],
    ["cv_upsert_collector", "running", false],
    ["cv_get_topology", "done", false],
    ["bash", "done", false],
  ])("a %s step that is %s marks the run as changing the board: %s", (name, status, changed) => {
    expect(applyEvents(state(), [tool("t", status, name)]).boardChanged).toBe(changed);
  });

  test("the input state stays untouched", () => {
    const before = state([{ id: "a", role: "assistant", text: "x" }]);
    const snapshot = JSON.stringify(before);
    applyEvents(before, [delta("a", "y"), item({ id: "b" })]);
    expect(JSON.stringify(before)).toBe(snapshot);
  });
});

describe("merging a transcript read", () => {
  const it = (id: string, text = id, extra: Partial<Item> = {}): Item => ({ id, role: "assistant", text, ...extra });

  test.each<[string, Item[], Item[], boolean, string[]]>([
    ["nothing shown takes the answer", [], [it("a"), it("b")], false, ["a", "b"]],
    ["older shown items stay in front of the window", [it("a"), it("b"), it("c")], [it("b"), it("c"), it("d")], false, ["a", "b", "c", "d"]],
    ["a disjoint answer goes after the shown items", [it("a")], [it("x")], false, ["a", "x"]],
    ["a disjoint answer goes before them when events arrived", [it("live")], [it("x")], true, ["x", "live"]],
    ["shown items not returned follow the window", [it("a"), it("new")], [it("a"), it("b")], true, ["a", "b", "new"]],
  ])("%s", (_what, shown, returned, arrived, ids) => {
    expect(mergeTranscript(shown, returned, arrived).map((i) => i.id)).toEqual(ids);
  });

  test("a read that returns while events arrive does not shorten a streaming text", () => {
    const shown = [it("a", "这是一段正在生成的很长的回答", { streaming: true })];
    const merged = mergeTranscript(shown, [it("a", "这是一段")], true);
    expect(merged[0]).toMatchObject({ text: "这是一段正在生成的很长的回答", streaming: true });
    // A longer server text wins even then.
    expect(mergeTranscript([it("a", "短", { streaming: true })], [it("a", "短文本更长了")], true)[0].text).toBe("短文本更长了");
  });

  test("without events during the read the server's copy wins", () => {
    expect(mergeTranscript([it("a", "old")], [it("a", "new")], false)[0].text).toBe("new");
    // An item the read did not change stays the same object (its row need not render again).
    const same = it("a", "old");
    expect(mergeTranscript([same], [it("a", "old")], false)[0]).toBe(same);
    expect(mergeTranscript([it("a", "old")], [it("a", "new")], true)[0].text).toBe("old");
  });
});

describe("session lists", () => {
  const s = (id: string, hour: number, title = id): SessionSummary => ({
    id,
    projectId: "",
    title,
    createdAt: "2025-03-10T00:00:00Z",
    updatedAt: `2025-03-10T${String(hour).padStart(2, "0")}:00:00Z`,
    items: 2,
  });

  test("a refreshed page goes in front, newest first, and earlier pages stay", () => {
    const loaded = [s("a", 9), s("b", 8), s("old", 1)];
    expect(mergeSessionPage(loaded, [s("b", 10), s("c", 11)]).map((x) => x.id)).toEqual(["c", "b", "a", "old"]);
  });

  test("a search shows the server's results and the loaded matches, ignoring case; empty titles read 新会话", () => {
    const loaded = [s("a", 9, "Docker 扫描"), s("b", 8, ""), s("c", 7, "流量")];
    expect(searchView(null, loaded, "docker").map((x) => x.id)).toEqual(["a"]);
    expect(searchView(null, loaded, "新会话").map((x) => x.id)).toEqual(["b"]);
    expect(searchView([s("far", 12, "docker 旧记录")], loaded, "DOCKER").map((x) => x.id)).toEqual(["far", "a"]);
  });
});
