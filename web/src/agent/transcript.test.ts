import { describe, expect, test } from "vitest";
import { followStep, headLine, layoutTranscript, progressLine, revealStep, transcriptMarkdown } from "./transcript";
import type { Item } from "./types";

const user = (id: string): Item => ({ id, role: "user", text: id });
const tool = (id: string, status = "done"): Item => ({ id, role: "tool", tool: { callId: id, name: "bash", status } });
const ask = (id: string, answered = false): Item => ({ id, role: "ask", ask: { requestId: id, answered } });
const streaming = (id: string): Item => ({ id, role: "assistant", text: "…", streaming: true });

describe("transcript layout", () => {
  test("consecutive steps group; only a group after the last prompt of a busy session is live", () => {
    const items = [user("u1"), tool("t1"), tool("t2"), { id: "a1", role: "assistant", text: "好" }, user("u2"), tool("t3", "running"), ask("q")];
    const blocks = layoutTranscript(items, true);
    expect(blocks.map((b) => (b.kind === "steps" ? b.items.map((i) => i.id).join("+") : b.item.id))).toEqual(["u1", "t1+t2", "a1", "u2", "t3", "q"]);
    expect(blocks.map((b) => b.live)).toEqual([false, false, false, false, true, true]);
    expect(layoutTranscript(items, false).some((b) => b.live)).toBe(false);
  });
});

describe("progress and head lines", () => {
  test.each([
    ["idle, not sending", [user("u")], false, false, null],
    ["sending", [user("u")], false, true, "正在发送…"],
    ["busy", [user("u"), tool("t")], true, false, "正在处理…"],
    ["an open question after the prompt", [user("u"), ask("q")], true, false, "等待你确认"],
    ["an answered question", [user("u"), ask("q", true)], true, false, "正在处理…"],
    ["a question before the last prompt", [ask("q"), user("u")], true, false, "正在处理…"],
    ["a running tool shows its own activity", [user("u"), tool("t", "running")], true, false, null],
    ["a streaming text shows its own activity", [user("u"), streaming("a")], true, false, null],
  ])("progress: %s", (_what, items, busy, sending, expected) => {
    expect(progressLine(items as Item[], busy as boolean, sending as boolean)).toBe(expected);
  });

  test.each([
    [{ disconnected: true, busy: true }, "连接中断，正在重连… · oh-my-pi"],
    [{ busy: true, items: [user("u"), ask("q")] }, "等待你确认 · oh-my-pi"],
    [{ busy: true }, "正在处理… · oh-my-pi"],
    [{ projectScope: true }, "项目会话 · oh-my-pi"],
    [{}, "全局会话 · oh-my-pi"],
    [{ engine: null }, "全局会话"],
  ])("head %o", (opts, expected) => {
    expect(headLine({ disconnected: false, busy: false, items: [], projectScope: false, engine: "oh-my-pi", ...opts })).toBe(expected);
  });
});

describe("motion steps", () => {
  test.each([
    [0, 100, 17],
    [90, 100, 92],
    [99, 100, 100],
    [100, 100, 100],
  ])("revealing from %i of %i shows %i", (shown, total, next) => {
    expect(revealStep(shown, total)).toBe(next);
  });

  test.each([
    [100, false, 30],
    [2, false, 2],
    [100, true, 100],
    [0, false, 0],
  ])("following %i px (reduced %s) moves %i", (remaining, reduced, move) => {
    expect(followStep(remaining, reduced)).toBe(move);
  });
});

describe("Markdown copy", () => {
  test("turns under their speaker, each step on one line, thinking left out", () => {
    const items: Item[] = [
      { id: "u1", role: "user", text: "看看 hk-api-1 的负载" },
      { id: "th", role: "thinking", text: "先查 CPU" },
      { id: "t1", role: "tool", tool: { callId: "t1", name: "bash", status: "done", args: { command: "uptime\n  && free -m" } } },
      { id: "t2", role: "tool", tool: { callId: "t2", name: "cv_docker_scan", status: "error", isError: true } },
      { id: "a1", role: "assistant", text: "负载正常。\n\n| 指标 | 值 |\n|---|---|\n| CPU | 12% |" },
      { id: "n1", role: "notice", level: "warn", text: "模型 额度\n将尽" },
      { id: "u2", role: "user", text: "谢谢" },
      { id: "t3", role: "tool", tool: { callId: "t3", name: "bash", status: "running", args: { command: "top" } } },
    ];
    expect(transcriptMarkdown("负载 检查", items, true)).toBe(
      [
        "# 负载 检查",
        "## 用户",
        "看看 hk-api-1 的负载",
        "## Agent",
        "- bash · uptime && free -m · 完成\n- cv_docker_scan · 扫描本机 Docker · 失败",
        "负载正常。\n\n| 指标 | 值 |\n|---|---|\n| CPU | 12% |",
        "> 模型 额度 将尽",
        "## 用户",
        "谢谢",
        "## Agent",
        "- bash · top · 运行中",
      ].join("\n\n") + "\n",
    );
    // An idle session's unfinished step reads as interrupted.
    expect(transcriptMarkdown("t", items.slice(-1), false)).toContain("- bash · top · 已中断");
  });
});
