import { afterEach, describe, expect, test, vi } from "vitest";
import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { fakeServer, renderAt, resetTestWorld } from "../infrastructure/testing";
import type { ChatApi } from "./api";
import { browserDeps, ChatView } from "./ChatView";

afterEach(() => {
  cleanup();
  resetTestWorld();
});

function fakeChat() {
  const prompts: string[] = [];
  const api = {
    listSessions: async () => [],
    createSession: async () => ({ id: "s1" }),
    readTranscript: async () => ({ session: { id: "s1", projectId: "", title: "", items: [] }, busy: false, hasMore: false }),
    sendPrompt: async (_id: string, text: string) => void prompts.push(text),
    subscribe: () => () => {},
  } as unknown as ChatApi;
  return { prompts, deps: () => browserDeps(api) };
}

function coarsePointer(on: boolean) {
  vi.stubGlobal("matchMedia", (q: string) => ({ matches: on && q === "(pointer: coarse)", addEventListener() {}, removeEventListener() {} }));
}

describe("the composer", () => {
  test.each([
    ["Enter sends", {}, false, ["你好"]],
    ["Shift+Enter never sends", { shiftKey: true }, false, []],
    ["Enter during input-method composition does not send", { isComposing: true }, false, []],
    ["Enter on a touch device makes a new line", {}, true, []],
  ])("%s", async (_what, keys, touch, sent) => {
    fakeServer({ "GET /api/agent/status": { engine: "omp" }, "GET /api/settings": { model: "demo-chat" } });
    coarsePointer(touch);
    const chat = fakeChat();
    renderAt(<ChatView projectId={null} projectName={null} place="page" deps={chat.deps} />);
    await screen.findByText("今天想查什么？");
    const box = screen.getByRole("textbox", { name: "消息" });
    fireEvent.change(box, { target: { value: "你好" } });
    const notPrevented = fireEvent.keyDown(box, { key: "Enter", ...keys });
    await waitFor(() => expect(chat.prompts).toEqual(sent));
    // Where Enter does not send it keeps its default: a new line.
    expect(notPrevented).toBe(sent.length === 0);
    if (!sent.length) expect((box as HTMLTextAreaElement).value).toBe("你好");
  });

  test("without a saved model the chat links to the settings; the send button waits for text", async () => {
    fakeServer({ "GET /api/agent/status": { engine: "builtin" }, "GET /api/settings": { model: "" } });
    const chat = fakeChat();
    renderAt(<ChatView projectId="prj_a" projectName="灵犀写作" place="tab" deps={chat.deps} />);
    expect((await screen.findByRole("link", { name: "配置模型以开始对话 →" })).getAttribute("href")).toBe("/settings");
    await screen.findByText("项目会话 · 内置引擎");
    expect(screen.getByRole("button", { name: "发送" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "查看当前项目的健康状况" })).toBeEnabled();
    fireEvent.change(screen.getByRole("textbox", { name: "消息" }), { target: { value: "  " } });
    expect(screen.getByRole("button", { name: "发送" })).toBeDisabled();
  });
});

describe("opened from a notification", () => {
  test("?session= selects that session instead of the most recent one", async () => {
    fakeServer({ "GET /api/agent/status": { engine: "omp" }, "GET /api/settings": { model: "demo-chat" } });
    const reads: string[] = [];
    const session = (id: string, title: string) => ({ id, projectId: "", title, createdAt: "", updatedAt: "", items: 1 });
    const api = {
      listSessions: async () => [session("s1", "最近的会话"), session("s2", "等待确认的会话")],
      readTranscript: async (id: string) => {
        reads.push(id);
        return { session: { id, projectId: "", title: id, items: [] }, busy: false, hasMore: false };
      },
      subscribe: () => () => {},
    } as unknown as ChatApi;
    renderAt(<ChatView projectId={null} projectName={null} place="page" deps={() => browserDeps(api)} />, "/agent?session=s2");
    await screen.findAllByText("等待确认的会话");
    await waitFor(() => expect(reads.at(-1)).toBe("s2"));
    expect(reads).not.toContain("s1");
  });
});
