import { describe, expect, test } from "vitest";
import { answerText, buildAnswer, checkForm, safeLink, toggleChoice } from "./cards";
import { containersOf, stepPreview, stepState, stepSummary, ticketOf, toolSummary, visibleContainers } from "./tools";
import type { Ask, Item, ToolCall } from "./types";

describe("tool summaries", () => {
  test.each<[string, unknown, string]>([
    ["cv_overview", undefined, ""],
    ["cv_delivery", { op: "issue", ticket: { title: "接口 500" }, repo: { name: "api" } }, "接口 500"],
    ["cv_delivery", { op: "bind", repo: { name: "api" } }, "api"],
    ["cv_delivery", { op: "list" }, "list"],
    ["bash", { command: "uptime && free -h" }, "uptime && free -h"],
    ["cv_upsert_widget", { command: "x", title: "t" }, "x"],
    ["cv_upsert_widget", { title: "24h 请求数", type: "stat" }, "24h 请求数 · stat"],
    ["cv_upsert_collector", { name: "请求量", type: "command" }, "请求量 · command · 每 300s"],
    ["cv_upsert_collector", { name: "请求量", type: "http", interval_sec: 60 }, "请求量 · http · 每 60s"],
    ["cv_upsert_resource", { kind: "cdn", name: "Zone" }, "cdn · Zone"],
    ["cv_upsert_resource", { name: "Zone" }, " · Zone"],
    ["cv_upsert_project", { name: "潮汐短链" }, "潮汐短链"],
    ["read", { path: "/etc/hosts", name: "n" }, "/etc/hosts"],
    ["cv_query_metrics", { metric: "cf.requests_5m", project_id: "prj_x" }, "cf.requests_5m"],
    ["cv_docker_scan", { server_id: "local" }, "本机"],
    ["cv_server_discover", { server_id: "srv_hk1" }, "srv_hk1"],
  ])("%s %j → %j", (name, args, summary) => {
    expect(toolSummary(name, args)).toBe(summary);
  });

  test.each<[Partial<ToolCall>, boolean, string]>([
    [{ name: "cv_overview", args: {}, status: "done" }, false, "查看面板状态"],
    [{ name: "my_tool", args: {}, status: "done" }, false, ""],
    [{ name: "bash", args: { command: "ls" }, status: "running" }, true, "ls"],
    [{ name: "bash", args: { command: "ls" }, status: "running" }, false, "已中断"],
  ])("the row of %j (live %s) reads %j", (tool, live, text) => {
    expect(stepSummary(tool as ToolCall, live)).toBe(text);
  });
});

describe("tool step states and previews", () => {
  const step = (tool: Partial<ToolCall>, extra: Partial<Item> = {}): Item => ({
    id: "t",
    role: "tool",
    tool: { callId: "c", name: "bash", args: {}, status: "done", result: "", ...tool },
    ...extra,
  });

  test.each<[Partial<ToolCall>, boolean, string]>([
    [{ status: "error" }, true, "失败"],
    [{ status: "done", isError: true }, false, "失败"],
    [{ status: "running" }, true, "运行中"],
    [{ status: "running" }, false, "已中断"],
    [{ status: "done" }, false, "完成"],
  ])("%j live %s is %s", (tool, live, word) => {
    expect(stepState(step(tool).tool!, live)).toBe(word);
  });

  test.each<[string, Item, boolean, string]>([
    ["a command shows its last 4 lines, trailing space cut", step({ result: "1\n2\n3\n4\n5\n\n  " }), false, "2\n3\n4\n5"],
    ["a command keeps at most 800 characters", step({ result: "x".repeat(900) }), false, "x".repeat(800)],
    ["a running command without output waits", step({ status: "running" }), true, "等待命令输出…"],
    ["a finished command without output", step({}), false, "无输出"],
    ["another tool while running shows its last 1400 characters", step({ name: "read", status: "running", result: "a".repeat(100) + "b".repeat(1400) }), true, "b".repeat(1400)],
    ["a failed tool shows its first 130 characters", step({ name: "read", status: "error", result: "e".repeat(130) + "tail" }), false, "e".repeat(130)],
    ["a done tool shows its last 240 characters when output was seen running", step({ name: "read", result: "z" + "y".repeat(240) }, { progressSeen: true }), false, "y".repeat(240)],
    ["a done tool never seen running shows nothing", step({ name: "read", result: "all of it" }), false, ""],
  ])("%s", (_what, item, live, preview) => {
    expect(stepPreview(item, live)).toBe(preview);
  });
});

describe("result cards", () => {
  const scan = (result: unknown, name = "cv_docker_scan"): Item => ({
    id: "s",
    role: "tool",
    tool: { callId: "c", name, args: {}, status: "done", result: typeof result === "string" ? result : JSON.stringify(result) },
  });
  const c = (name: string, state: string, status = "") => ({ name, state, status, image: "i", ports: "" });

  test("the last scan step of the group with a valid container list counts", () => {
    const group = [scan({ containers: [c("old", "running")] }, "cv_server_discover"), scan({ containers: [c("new", "running")] }), scan("not json")];
    expect(containersOf(group)?.map((x) => x.name)).toEqual(["new"]);
  });

  test.each([
    ["a container lacking state", { containers: [c("a", "running"), { name: "b" }] }],
    ["no containers list", { servers: [] }],
    ["unparsable output", "{oops"],
  ])("%s gives no list", (_what, result) => {
    expect(containersOf([scan(result)])).toBeNull();
  });

  test("unhealthy containers come first; filters and the name search narrow the list", () => {
    const list = [c("web", "running", "Up (healthy)"), c("cron", "exited", "Exited (0)"), c("worker", "running", "Up (unhealthy)"), c("db", "restarting")];
    expect(visibleContainers(list, "all", "").map((x) => x.name)).toEqual(["worker", "db", "web", "cron"]);
    expect(visibleContainers(list, "running", "").map((x) => x.name)).toEqual(["worker", "web"]);
    expect(visibleContainers(list, "unhealthy", "").map((x) => x.name)).toEqual(["worker", "db"]);
    expect(visibleContainers(list, "exited", "").map((x) => x.name)).toEqual(["cron"]);
    expect(visibleContainers(list, "all", "  WOR ").map((x) => x.name)).toEqual(["worker"]);
  });

  test.each<[string, Partial<ToolCall>, boolean]>([
    ["a finished ticket step", { status: "done" }, true],
    ["a running step", { status: "running" }, false],
    ["an error", { status: "done", isError: true }, false],
    ["another tool", { status: "done", name: "bash" }, false],
  ])("%s gives a ticket card: %s", (_what, tool, shown) => {
    const result = JSON.stringify({ ticketId: "17", projectId: "prj_a", title: "接口 500", prompt: "请排查" });
    expect(ticketOf({ callId: "c", name: "cv_delivery", args: {}, result, ...tool } as ToolCall) !== null).toBe(shown);
  });
});

describe("cards", () => {
  const ask: Ask = {
    requestId: "r",
    questions: [
      { id: "zones", question: "选哪些？", multi: true, options: [{ label: "a" }, { label: "b" }] },
      { id: "note", question: "备注" },
    ],
  };

  test("an answer lists the chosen labels, then the typed text when not blank", () => {
    expect(buildAnswer(ask, { zones: ["a", "b"] }, { zones: " 还有 c ", note: "  " })).toEqual({ zones: ["a", "b", "还有 c"], note: [] });
    // A confirmation has no text fields, so nothing typed is sent.
    expect(buildAnswer({ ...ask, kind: "confirm" }, { zones: ["a"] }, { zones: "x" })).toEqual({ zones: ["a"], note: [] });
  });

  test("choosing toggles in a multi question and replaces in a single one", () => {
    expect(toggleChoice(["a"], "b", true)).toEqual(["a", "b"]);
    expect(toggleChoice(["a", "b"], "a", true)).toEqual(["b"]);
    expect(toggleChoice(["a"], "b", false)).toEqual(["b"]);
  });

  test.each<[Ask["answer"], string]>([
    ["原样的回答", "原样的回答"],
    [{ zones: ["a", "b"], note: ["c"] }, "a、b、c"],
    [{}, "—"],
    [{ zones: [] }, "—"],
    [null, "—"],
  ])("the answer %j reads %j", (answer, text) => {
    expect(answerText(answer)).toBe(text);
  });

  const form = {
    requestId: "f",
    fields: [
      { name: "host", label: "主机", required: true },
      { name: "user", label: "用户", required: true },
      { name: "password", label: "密码", type: "password" },
      { name: "privateKey", label: "私钥", type: "textarea" },
    ],
  };

  test.each<[Record<string, string>, string | null]>([
    [{ host: " ", user: "root", password: "x" }, "请填写主机"],
    [{ host: "h", user: "", password: "x" }, "请填写用户"],
    [{ host: "h", user: "root", password: "", privateKey: "" }, "请填写密码或私钥"],
    [{ host: "h", user: "root", privateKey: "-----BEGIN" }, null],
  ])("the form with %j is refused with %j", (values, refusal) => {
    expect(checkForm(form, values)).toBe(refusal);
  });

  test("a form that asks for no password or key is not held to one", () => {
    expect(checkForm({ requestId: "f", fields: [{ name: "token", label: "令牌", required: true }] }, { token: "t" })).toBeNull();
  });

  test.each([
    ["https://dash.example.com/oauth?x=1", "https://dash.example.com/oauth?x=1"],
    ["javascript:alert(1)", null],
    ["data:text/html,<b>x</b>", null],
    ["not a url", null],
  ])("the authorization link %s opens as %s", (url, safe) => {
    expect(safeLink(url)).toBe(safe);
  });
});
