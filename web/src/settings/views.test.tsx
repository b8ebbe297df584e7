import type { ReactNode } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { RequestError, queryClient } from "../foundation/api/request";
import { listConnections, saveConnection, setActive, type Connection } from "../foundation/connections/store";
import { clearNotices, currentNotices } from "../foundation/display/notices";
import { ChannelEditor } from "./channels/ChannelEditor";
import { rotateKey } from "./ConnectionPanel";
import { EnginePanel } from "./EnginePanel";
import { ModelPanel } from "./ModelPanel";
import { UpgradePanel } from "./UpgradePanel";
import { STALE_MS } from "./upgrade";

type Handler = (body: unknown) => unknown;
const server = vi.hoisted(() => ({ routes: new Map<string, Handler>(), calls: [] as { method: string; path: string; body: unknown }[] }));
vi.mock("../foundation/api/request", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../foundation/api/request")>();
  const call = async (method: string, path: string, body?: unknown) => {
    server.calls.push({ method, path, body });
    const h = server.routes.get(method + " " + path);
    if (!h) throw new actual.RequestError("未找到", 404);
    return h(body);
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

const calls = (method: string, path?: string) => server.calls.filter((c) => c.method === method && (!path || c.path === path));
const notices = () => currentNotices().map((n) => [n.text, n.kind]);
const wrap = (node: ReactNode) =>
  render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>{node}</MemoryRouter>
    </QueryClientProvider>,
  );

const conn: Connection = { id: "c0nn0001", name: "香港", url: "http://127.0.0.1:9", token: "cv_old", kind: "server" };

beforeEach(() => {
  server.routes.clear();
  server.calls.length = 0;
  sessionStorage.clear();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  queryClient.clear();
  clearNotices();
  vi.useRealTimers();
});

describe("server upgrade", () => {
  test("a reload during an upgrade resumes following it without a fresh check, until it is done", async () => {
    sessionStorage.setItem("cv.upgrade." + conn.id, "1.3.0");
    let phase = "restarting";
    server.routes.set("GET /api/update", () => ({ current: phase === "done" ? "1.3.0" : "1.2.0", target: "1.3.0", latest: "1.3.0", phase, message: "正在重启服务…" }));
    wrap(<UpgradePanel connection={conn} settings={{ version: "1.2.0", updateAPI: true }} />);
    expect(await screen.findByText("正在重启服务…")).toBeInTheDocument();
    expect(calls("GET", "/api/update?check=1")).toHaveLength(0);
    expect(screen.queryByRole("button", { name: "检查更新" })).toBeNull();
    phase = "done";
    await waitFor(() => expect(sessionStorage.getItem("cv.upgrade." + conn.id)).toBeNull(), { timeout: 4000 });
    expect(await screen.findByRole("button", { name: "刷新客户端" })).toBeInTheDocument();
  });

  test("an upgrade that gets no answer keeps following; a refused one clears the key and shows why", async () => {
    server.routes.set("GET /api/update?check=1", () => ({ current: "1.2.0", latest: "1.3.0", available: true, phase: "idle" }));
    server.routes.set("GET /api/update", () => {
      throw new RequestError("无法连接服务器：Failed to fetch", 0);
    });
    server.routes.set("POST /api/update", () => {
      throw new RequestError("无法连接服务器：Failed to fetch", 0);
    });
    wrap(<UpgradePanel connection={conn} settings={{ version: "1.2.0", updateAPI: 1 }} />);
    await userEvent.click(await screen.findByRole("button", { name: "一键升级" }));
    expect(calls("POST", "/api/update")[0].body).toEqual({ version: "1.3.0" });
    expect(sessionStorage.getItem("cv.upgrade." + conn.id)).toBe("1.3.0");
    expect(await screen.findByText("等待服务重新连接…")).toBeInTheDocument();
    cleanup();
    queryClient.clear();
    sessionStorage.clear();

    server.routes.set("POST /api/update", () => {
      throw new RequestError("版本不存在", 400);
    });
    wrap(<UpgradePanel connection={conn} settings={{ version: "1.2.0", updateAPI: 1 }} />);
    await userEvent.click(await screen.findByRole("button", { name: "一键升级" }));
    expect(await screen.findByText("版本不存在")).toHaveClass("cv-set-danger");
    expect(sessionStorage.getItem("cv.upgrade." + conn.id)).toBeNull();
  });

  test("an upgrade stuck in progress for ten minutes gives up with its message", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    sessionStorage.setItem("cv.upgrade." + conn.id, "1.3.0");
    server.routes.set("GET /api/update", () => ({ current: "1.2.0", target: "1.3.0", latest: "1.3.0", phase: "downloading", message: "下载中" }));
    wrap(<UpgradePanel connection={conn} settings={{ version: "1.2.0", updateAPI: true }} />);
    expect(await screen.findByText("下载中")).toBeInTheDocument();
    await act(async () => {
      vi.advanceTimersByTime(STALE_MS + 10);
    });
    expect(sessionStorage.getItem("cv.upgrade." + conn.id)).toBeNull();
    expect(screen.getByText("升级状态暂时无法确认，请重新检查版本。")).toBeInTheDocument();
    // The stuck status no longer holds the panel busy, so the user can check again.
    expect(screen.queryByText("下载中")).toBeNull();
    expect(screen.getByRole("button", { name: "检查更新" })).toBeInTheDocument();
  });

  test("a server without the upgrade endpoint is never asked and gets the command", async () => {
    wrap(<UpgradePanel connection={conn} settings={{ version: "0.8.0" }} />);
    expect(screen.getByText(/此版本尚无升级接口/)).toBeInTheDocument();
    expect(screen.getByText(/upgrade\.sh \| sudo bash$/)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "复制命令" })).toBeInTheDocument();
    await new Promise((r) => setTimeout(r, 50));
    expect(server.calls).toHaveLength(0);
  });
});

describe("model panel", () => {
  const saved = { modelProtocol: "openai", modelBaseUrl: "https://api.example.com/v1", model: "m1", models: [], hasApiKey: true, thinkingLevel: "high" };

  test("a typed key is sent once, then the field empties and nothing of it stays in the cache", async () => {
    server.routes.set("PATCH /api/settings", () => ({ ok: true }));
    wrap(<ModelPanel settings={saved} loading={false} error={null} />);
    const key = screen.getByLabelText("API Key");
    expect(key).toHaveAttribute("type", "password");
    expect(key).toHaveAttribute("placeholder", "••••••••");
    await userEvent.type(key, "sk-secret-123");
    await userEvent.click(screen.getByRole("button", { name: "保存模型配置" }));
    await waitFor(() => expect(notices()).toEqual([["模型配置已保存，下一条消息起生效", "info"]]));
    expect(calls("PATCH", "/api/settings")[0].body).toMatchObject({ modelApiKey: "sk-secret-123", thinkingLevel: "high" });
    expect(screen.getByLabelText("API Key")).toHaveValue("");
    const cached = JSON.stringify([...queryClient.getQueryCache().getAll().map((q) => q.state.data), ...queryClient.getMutationCache().getAll().map((m) => m.state.variables)]);
    expect(cached).not.toContain("sk-secret-123");
  });

  test("a protocol the server does not know yet blocks discovery and saving", async () => {
    wrap(<ModelPanel settings={{ ...saved, modelProtocol: undefined }} loading={false} error={null} />);
    await userEvent.click(screen.getByRole("button", { name: "Gemini" }));
    expect(screen.getByText("当前服务端需要更新才能使用 Gemini 协议。")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "获取可用模型" })).toBeDisabled();
  });

  test("discovery fills the list; a failure shows under the form", async () => {
    server.routes.set("POST /api/settings/models/discover", () => ({ models: ["m1", "m2"], baseUrl: "https://api.example.com/v1" }));
    wrap(<ModelPanel settings={saved} loading={false} error={null} />);
    await userEvent.click(screen.getByRole("button", { name: "获取可用模型" }));
    expect(await screen.findByText("可用模型 · 2")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "m2" }));
    expect(screen.getByLabelText("模型 ID")).toHaveValue("m2");
    server.routes.set("POST /api/settings/models/discover", () => {
      throw new RequestError("接口返回 401", 502);
    });
    await userEvent.click(screen.getByRole("button", { name: "获取可用模型" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("接口返回 401");
    expect(notices()).toEqual([]);
  });
});

describe("agent engine", () => {
  test("declining the yolo question sends nothing", async () => {
    server.routes.set("GET /api/agent/status", () => ({ engine: "omp", ompPath: "/usr/bin/omp", installing: false }));
    wrap(<EnginePanel settings={{ engine: "auto", approvalMode: "always-ask" }} settingsError={null} />);
    const select = await screen.findByLabelText("命令审批");
    await userEvent.selectOptions(select, "yolo");
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveTextContent("允许 Agent 在本机和已连接的服务器上自动执行命令及修改配置？");
    await userEvent.click(within(dialog).getByRole("button", { name: "取消" }));
    expect(select).toHaveValue("always-ask");
    expect(calls("PATCH")).toHaveLength(0);
  });

  test("an install is watched until the server stops installing", async () => {
    let polls = 0;
    server.routes.set("GET /api/agent/status", () => (++polls < 3 ? { engine: "builtin", installing: polls > 1, log: polls > 1 ? "" : undefined } : { engine: "omp", ompPath: "/opt/omp" }));
    server.routes.set("POST /api/agent/install", () => null);
    wrap(<EnginePanel settings={{ engine: "auto", approvalMode: "write" }} settingsError={null} />);
    await userEvent.click(await screen.findByRole("button", { name: "安装 oh-my-pi" }));
    expect(calls("POST", "/api/agent/install")[0].body).toEqual({ mirror: true });
    expect(await screen.findByText("启动中…")).toBeInTheDocument();
    await waitFor(() => expect(notices()).toEqual([["oh-my-pi 已安装", "info"]]), { timeout: 5000 });
  });
});

describe("channel editor", () => {
  const bound = {
    id: "chn_7",
    name: "短信",
    type: "script",
    config: { endpoint: "https://sms.example.com/send", params: "{}", code: "function build(){return null}" },
    secrets: { token: "••••", phone: "••••" },
    minSeverity: "critical",
  };

  test("bound secrets lock the address; a removed row is sent empty, a kept one not at all", async () => {
    server.routes.set("PATCH /api/channels/chn_7", () => ({ ok: true }));
    const onClose = vi.fn();
    wrap(<ChannelEditor channel={bound} projects={[]} onClose={onClose} />);
    expect(screen.getByRole("dialog", { name: "编辑通知渠道" })).toHaveClass("cv-dialog-wide");
    expect(screen.getByPlaceholderText("https://notify.example.com/api/send")).toHaveAttribute("readonly");
    expect(screen.getByText("地址已锁定。更换地址前请先移除私密字段并保存。")).toBeInTheDocument();
    const values = screen.getAllByLabelText("私密值");
    expect(values.map((v) => v.getAttribute("placeholder"))).toEqual(["已绑定，留空保留", "已绑定，留空保留"]);
    await userEvent.click(screen.getAllByRole("button", { name: "移除私密字段" })[1]);
    await userEvent.click(screen.getByRole("button", { name: "保存渠道" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(calls("PATCH", "/api/channels/chn_7")[0].body).toMatchObject({ type: "script", name: "短信", secrets: { phone: "" } });
    expect(notices()).toEqual([["已保存通知渠道", "info"]]);
  });

  test("a bad secret row keeps the dialog open and sends nothing; a new script channel saves switched off", async () => {
    server.routes.set("POST /api/channels", () => ({ id: "chn_8" }));
    const onClose = vi.fn();
    wrap(<ChannelEditor channel={null} projects={[{ id: "prj_a", name: "灵犀写作" }]} onClose={onClose} />);
    expect(screen.getByLabelText("类型")).toHaveValue("script");
    await userEvent.click(screen.getByRole("button", { name: "添加私密字段" }));
    await userEvent.type(screen.getByLabelText("字段名"), "1st");
    await userEvent.type(screen.getByLabelText("私密值"), "s3cret");
    await userEvent.click(screen.getByRole("button", { name: "保存渠道" }));
    expect(notices()).toEqual([["字段名须以字母开头，仅含字母、数字或下划线，且不能重复", "error"]]);
    expect(calls("POST")).toHaveLength(0);
    expect(onClose).not.toHaveBeenCalled();

    await userEvent.clear(screen.getByLabelText("字段名"));
    await userEvent.type(screen.getByLabelText("字段名"), "token");
    await userEvent.type(screen.getByPlaceholderText("https://notify.example.com/api/send"), "  https://hook.example.com/x ");
    await userEvent.click(screen.getByRole("button", { name: "保存渠道" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(calls("POST", "/api/channels")[0].body).toMatchObject({
      name: "自定义通知 · JavaScript",
      config: { endpoint: "https://hook.example.com/x", params: "{}" },
      secrets: { token: "s3cret" },
      minSeverity: "warning",
    });
    expect(notices()).toContainEqual(["已保存，渠道暂未启用", "info"]);
  });

  test("changing the kind shows its fields and drops the script", async () => {
    wrap(<ChannelEditor channel={null} projects={[]} onClose={() => {}} />);
    await userEvent.selectOptions(screen.getByLabelText("类型"), "bark");
    expect(screen.getByLabelText("Device Key")).toHaveAttribute("placeholder", "Bark App 里的 key");
    expect(screen.getByText("严重告警会以「时效性通知」响铃")).toBeInTheDocument();
    expect(screen.queryByText("私密字段")).toBeNull();
    expect(screen.getByRole("dialog")).not.toHaveClass("cv-dialog-wide");
  });
});

describe("connection key rotation", () => {
  test("the connection is saved again under the new key and keeps its id", async () => {
    const saved = saveConnection({ name: "香港", url: "http://127.0.0.1:9", token: "cv_old", expiresAt: 4_000_000_000 });
    setActive(saved.id);
    server.routes.set("POST /api/settings/rotate-token", () => ({ token: "cv_new" }));
    expect(await rotateKey(saved)).toBe(true);
    expect(listConnections()).toEqual([{ id: saved.id, name: "香港", url: saved.url, token: "cv_new", kind: "server" }]);
    expect(notices()).toEqual([["密钥已更新，本设备已自动切换", "info"]]);
  });

  test.each([
    ["a refusal", () => { throw new RequestError("权限不足", 403); }, "权限不足"],
    ["an answer without a key", () => ({}), "服务端没有返回新的连接密钥"],
  ])("%s keeps the old key", async (_n, answer, message) => {
    const saved = saveConnection({ name: "香港", url: "http://127.0.0.1:9", token: "cv_old" });
    server.routes.set("POST /api/settings/rotate-token", answer);
    expect(await rotateKey(saved)).toBe(false);
    expect(listConnections()[0].token).toBe("cv_old");
    expect(notices()).toEqual([[message, "error"]]);
  });
});
