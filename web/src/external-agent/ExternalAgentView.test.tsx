import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { queryClient } from "../foundation/api/request";
import { saveConnection, setActive } from "../foundation/connections/store";
import { clearNotices, currentNotices } from "../foundation/display/notices";
import { createDemoService, type DemoService } from "../demo/service";
import { memoryStorage } from "../demo/world";
import ExternalAgentView from "./ExternalAgentView";

// The demo service answers, with a hook to answer some paths differently; every call is recorded.
const backend = vi.hoisted(() => ({
  service: null as DemoService | null,
  calls: [] as string[],
  override: null as null | ((method: string, path: string) => unknown),
}));
vi.mock("../foundation/api/request", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../foundation/api/request")>();
  const call = async (m: "GET" | "POST" | "DELETE" | "PATCH", p: string, b?: unknown) => {
    backend.calls.push(m + " " + p);
    const special = backend.override?.(m, p);
    if (special !== undefined) {
      if (special instanceof Error) throw special;
      return special;
    }
    return backend.service!.request(m, p, b);
  };
  return {
    ...actual,
    api: {
      get: (p: string) => call("GET", p),
      post: (p: string, b?: unknown) => call("POST", p, b ?? {}),
      patch: (p: string, b?: unknown) => call("PATCH", p, b ?? {}),
      delete: (p: string) => call("DELETE", p),
    },
  };
});

const reveals = () => backend.calls.filter((c) => c.endsWith("/reveal")).length;
const notices = () => currentNotices().map((n) => [n.text, n.kind]);

async function addKey(name: string, scope: "panel" | "ops", credentials: string[] = []) {
  return (await backend.service!.request("POST", "/api/external-agent/keys", { name, scope, credentials })) as { id: string };
}

function show() {
  render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <ExternalAgentView />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

let writeText: ReturnType<typeof vi.fn>;
beforeEach(() => {
  backend.service = createDemoService({ delay: 0, storage: memoryStorage() });
  backend.calls = [];
  backend.override = null;
  localStorage.clear();
  setActive("demo");
  writeText = vi.fn(async (_: string) => {});
  vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
});
afterEach(() => {
  cleanup();
  queryClient.clear();
  clearNotices();
  vi.unstubAllGlobals();
});

describe("external agent keys", () => {
  test("without keys the page invites the first one and copying is off", async () => {
    show();
    expect(await screen.findByText("创建第一把 Agent SK")).toBeInTheDocument();
    expect(screen.getByText("为每个 Agent 单独创建一把密钥，即可在这里切换和管理。")).toBeInTheDocument();
    expect(screen.getByText("演示模式下的 SK 仅供预览，无法访问真实服务器。")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "复制提示词" })).toBeDisabled();
    expect(screen.getByLabelText("Agent 提示词")).toHaveTextContent("请求头：Authorization: Bearer 〈生成 Agent SK 后自动填入〉");
    expect(screen.getByText("新建密钥后即可复制。")).toBeInTheDocument();
  });

  test("issuing a key selects it and stores only its id", async () => {
    show();
    await userEvent.click((await screen.findAllByRole("button", { name: "新建密钥" }))[0]);
    const dialog = screen.getByRole("dialog", { name: "新建外置 Agent 密钥" });
    const create = within(dialog).getByRole("button", { name: "生成密钥" });
    expect(create).toBeDisabled();
    await userEvent.type(within(dialog).getByLabelText("Agent 名称"), "  Codex · 日常运维 ");
    await userEvent.click(within(dialog).getByLabelText(/服务器运维/));
    expect(dialog).toHaveTextContent("仅交给可信 Agent。");
    await userEvent.click(within(dialog).getByText(/授权读取已保存的密钥 · 已选 0/));
    await userEvent.click(within(dialog).getByLabelText("灵犀写作 · 项目上报"));
    expect(dialog).toHaveTextContent("授权读取已保存的密钥 · 已选 1");
    await userEvent.click(create);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(await screen.findByRole("heading", { name: "Codex · 日常运维" })).toBeInTheDocument();
    const key = backend.service!.world.keys[0] as { id: string; scope: string; credentials: string[] };
    expect(key).toMatchObject({ scope: "ops", credentials: ["ingest:prj_lingxi"] });
    expect(localStorage.getItem("cv.external-choice.demo")).toBe(key.id);
    expect(screen.getByText("已授权读取 · 灵犀写作 · 项目上报")).toBeInTheDocument();
    expect(screen.getByText("服务器运维 · 30 天后到期")).toBeInTheDocument();
    expect(JSON.stringify({ ...localStorage })).not.toContain("cvsk_");
  });

  test("a failed create keeps its message in the dialog", async () => {
    backend.override = (m, p) => (m === "POST" && p === "/api/external-agent/keys" ? new Error("名称已存在") : undefined);
    show();
    await userEvent.click((await screen.findAllByRole("button", { name: "新建密钥" }))[0]);
    const dialog = screen.getByRole("dialog");
    await userEvent.type(within(dialog).getByLabelText("Agent 名称"), "Codex");
    await userEvent.click(within(dialog).getByRole("button", { name: "生成密钥" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("名称已存在");
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  test("hiding needs no request; revealing again asks again; the preview keeps the placeholder", async () => {
    const { id } = await addKey("Codex", "panel");
    show();
    const field = await screen.findByLabelText("Agent SK");
    expect(field).not.toHaveValue("cvsk_demo_" + id);
    expect(screen.getByLabelText("Agent 提示词")).toHaveTextContent("〈复制提示词时填入当前 Agent SK〉");
    await userEvent.click(screen.getByRole("button", { name: "查看密钥" }));
    await waitFor(() => expect(field).toHaveValue("cvsk_demo_" + id));
    expect(screen.getByLabelText("Agent 提示词")).toHaveTextContent("Bearer cvsk_demo_" + id);
    await userEvent.click(screen.getByRole("button", { name: "隐藏密钥" }));
    expect(field).not.toHaveValue("cvsk_demo_" + id);
    expect(reveals()).toBe(1);
    await userEvent.click(screen.getByRole("button", { name: "查看密钥" }));
    await waitFor(() => expect(field).toHaveValue("cvsk_demo_" + id));
    expect(reveals()).toBe(2);
  });

  test("copying the prompt carries the real token while the screen does not", async () => {
    const { id } = await addKey("Codex", "panel");
    show();
    await userEvent.click(await screen.findByRole("button", { name: "复制提示词" }));
    await waitFor(() => expect(writeText).toHaveBeenCalledTimes(1));
    const copied = writeText.mock.calls[0][0] as string;
    expect(copied).toContain("请求头：Authorization: Bearer cvsk_demo_" + id);
    expect(copied).toContain("### 权限边界");
    expect(document.body.textContent).not.toContain("cvsk_demo_" + id);
    expect(screen.getByText("复制时会带上「Codex」的 SK。")).toBeInTheDocument();
  });

  test("a reveal without token fails with its message and refreshes the list", async () => {
    await addKey("Codex", "ops");
    show();
    await screen.findByLabelText("Agent SK");
    backend.override = (_, p) => (p.endsWith("/reveal") ? {} : undefined);
    const lists = backend.calls.filter((c) => c === "GET /api/external-agent/keys").length;
    await userEvent.click(screen.getByRole("button", { name: "复制 SK" }));
    await waitFor(() => expect(notices()).toEqual([["未获取到密钥", "error"]]));
    expect(writeText).not.toHaveBeenCalled();
    await waitFor(() => expect(backend.calls.filter((c) => c === "GET /api/external-agent/keys").length).toBe(lists + 1));
  });

  test("revoking asks first, names the key, and falls back to the next one", async () => {
    await addKey("旧 Agent", "ops");
    const { id } = await addKey("Codex", "panel");
    localStorage.setItem("cv.external-choice.demo", id);
    show();
    expect(await screen.findByRole("heading", { name: "Codex" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "撤销" }));
    const dialog = screen.getByRole("dialog", { name: "撤销 Agent SK" });
    expect(dialog).toHaveTextContent("「Codex」的 SK 将立即失效。其他 Agent 的 SK、已创建的图表和采集器会保留。");
    await userEvent.click(within(dialog).getByRole("button", { name: "确认撤销" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(notices()).toContainEqual(["已撤销当前 Agent SK", "info"]);
    expect(await screen.findByRole("heading", { name: "旧 Agent" })).toBeInTheDocument();
    expect(backend.service!.world.keys.map((k) => k.id)).not.toContain(id);
  });

  test("a server without the API gets the update hint", async () => {
    backend.override = (_, p) => (p === "/api/external-agent/keys" ? { ok: true } : undefined);
    show();
    expect(await screen.findByText("当前服务端还没有外置 Agent 接口。")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: /前往设置更新服务端/ })).toHaveAttribute("href", "/settings");
  });

  test("documents of a server connection link out and preview the schema of the key's scope", async () => {
    const conn = saveConnection({ name: "生产", url: "https://panel.example.com/", token: "cv_main" });
    setActive(conn.id);
    await addKey("Codex", "panel");
    backend.override = (_, p) => (p.startsWith("/api/external-agent/schema") ? { tools: ["cv_overview"] } : undefined);
    show();
    await userEvent.click(await screen.findByRole("button", { name: "接入文档" }));
    const dialog = screen.getByRole("dialog", { name: "外置 Agent 接入文档" });
    expect(within(dialog).getByRole("link", { name: "SKILL.md" })).toHaveAttribute(
      "href",
      "https://panel.example.com/api/v1/external-agent/SKILL.md?scope=panel",
    );
    expect(within(dialog).getByRole("button", { name: "复制运维协议地址" })).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "预览 JSON" }));
    expect(await within(dialog).findByLabelText("接口规范")).toHaveTextContent('"tools": [');
    expect(backend.calls).toContain("GET /api/external-agent/schema?scope=panel");
    await userEvent.click(within(dialog).getByRole("button", { name: "收起" }));
    expect(within(dialog).queryByLabelText("接口规范")).toBeNull();
  });
});
