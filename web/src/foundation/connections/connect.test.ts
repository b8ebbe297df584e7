import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { connectAction, type ConnectForm } from "./connect";
import { editAction } from "./edit";
import { encodeConnectionCode } from "./code";
import { listConnections, saveConnection } from "./store";
import { verifyServer } from "./verify";

type Reply = Response | Error;
const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });
const PING = json({ app: "corvane", name: "香港运维机", version: "1.4.0" });

let calls: { url: string; init: RequestInit }[];
function useServer(ping: () => Reply, settings: () => Reply = () => json({})) {
  calls = [];
  vi.stubGlobal("fetch", vi.fn(async (url: string, init: RequestInit = {}) => {
    calls.push({ url, init });
    const r = url.endsWith("/api/ping") ? ping() : settings();
    if (r instanceof Error) throw r;
    return r;
  }));
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe("verifyServer", () => {
  test("pings without the key, checks the key on settings, no cache", async () => {
    useServer(() => PING.clone());
    await expect(verifyServer("http://h:7241", "cv_k")).resolves.toEqual({ name: "香港运维机", version: "1.4.0" });
    expect(calls.map((c) => c.url)).toEqual(["http://h:7241/api/ping", "http://h:7241/api/settings"]);
    expect(calls[0].init.headers).toBeUndefined();
    expect(calls[1].init.headers).toEqual({ Authorization: "Bearer cv_k" });
    expect(calls.every((c) => c.init.cache === "no-store")).toBe(true);
  });

  test.each<[string, () => Reply, () => Reply, string]>([
    ["ping unreachable", () => new TypeError("Failed to fetch"), () => json({}), "无法连接服务器，请检查地址、端口与网络。"],
    ["ping 502", () => new Response("<html/>", { status: 502 }), () => json({}), "服务端返回 HTTP 502"],
    ["ping not JSON", () => new Response("<html>hi</html>"), () => json({}), "该地址不是 Corvane 服务端"],
    ["ping of another app", () => json({ app: "grafana" }), () => json({}), "该地址不是 Corvane 服务端"],
    ["ping null", () => new Response(""), () => json({}), "该地址不是 Corvane 服务端"],
    ["wrong key", () => PING.clone(), () => json({ error: "unauthorized" }, 401), "密钥不正确"],
    ["settings 500", () => PING.clone(), () => json({ error: "boom" }, 500), "HTTP 500"],
    ["settings unreachable", () => PING.clone(), () => new TypeError("Load failed"), "Load failed"],
  ])("%s → %s", async (_n, ping, settings, message) => {
    useServer(ping, settings);
    await expect(verifyServer("http://h:7241", "cv_k")).rejects.toThrow(message);
  });
});

describe("connectAction", () => {
  const form = (f: Partial<ConnectForm>): ConnectForm => ({ mode: "address", code: "", address: "", key: "", name: "", ...f });

  test.each<[string, Partial<ConnectForm>, string]>([
    ["bad code", { mode: "code", code: "cv1:@@" }, "连接码格式不对：应以 cv1: 开头，可在服务器上执行 corvane info 查看"],
    ["code without prefix", { mode: "code", code: "abc" }, "连接码格式不对：应以 cv1: 开头，可在服务器上执行 corvane info 查看"],
    ["address with user and password", { address: "http://u:p@h:7241", key: "cv_k" }, "请填写有效的 HTTP 或 HTTPS 地址和密钥"],
    ["empty address", { address: " ", key: "cv_k" }, "请填写有效的 HTTP 或 HTTPS 地址和密钥"],
    ["blank key", { address: "h:7241", key: "   " }, "请填写有效的 HTTP 或 HTTPS 地址和密钥"],
  ])("%s is refused before any request", async (_n, f, message) => {
    useServer(() => PING.clone());
    await expect(connectAction(form(f))).resolves.toEqual({ ok: false, message });
    expect(calls).toEqual([]);
  });

  test.each<[string, Partial<ConnectForm>, string, string]>([
    ["address, typed name", { address: " h:7241/ ", key: " cv_k ", name: " 我的 " }, "http://h:7241", "我的"],
    ["address, server's name", { address: "https://h:7241", key: "cv_k" }, "https://h:7241", "香港运维机"],
    ["code, its own name", { mode: "code", code: encodeConnectionCode({ u: "h:7241", t: "cv_k", n: "码里的名字" }) }, "http://h:7241", "码里的名字"],
    ["code, typed name wins", { mode: "code", code: encodeConnectionCode({ u: "h:7241", t: "cv_k", n: "码" }), name: "手填" }, "http://h:7241", "手填"],
  ])("%s", async (_n, f, url, name) => {
    useServer(() => PING.clone());
    const r = await connectAction(form(f));
    expect(r).toMatchObject({ ok: true, name, connection: { url, name, token: "cv_k", kind: "server" } });
    expect(listConnections()).toHaveLength(1);
    expect(calls[1].init.headers).toEqual({ Authorization: "Bearer cv_k" });
  });

  test("no name anywhere: the host name", async () => {
    useServer(() => json({ app: "corvane" }));
    const r = await connectAction(form({ address: "10.0.0.5:7241", key: "cv_k" }));
    expect(r).toMatchObject({ ok: true, name: "10.0.0.5" });
  });

  test("a failed check saves nothing and returns its message", async () => {
    useServer(() => PING.clone(), () => json({}, 401));
    await expect(connectAction(form({ address: "h:7241", key: "cv_bad" }))).resolves.toEqual({ ok: false, message: "密钥不正确" });
    expect(listConnections()).toEqual([]);
  });
});

describe("editAction", () => {
  const saved = () => saveConnection({ name: "旧名", url: "http://h:7241", token: "cv_old" });

  test("a name alone changes without asking the server", async () => {
    useServer(() => PING.clone());
    const c = saved();
    await expect(editAction(c, { name: " 新名 ", address: "http://h:7241/", key: "" })).resolves.toMatchObject({ ok: true, name: "新名" });
    expect(calls).toHaveLength(0);
    expect(listConnections()).toEqual([{ ...c, name: "新名" }]);
  });

  test.each([
    ["a new address, key kept", { name: "", address: "h2:7241", key: "" }, "http://h2:7241", "cv_old"],
    ["a new key", { name: "", address: "http://h:7241", key: " cv_new " }, "http://h:7241", "cv_new"],
  ])("%s is verified first and named by the server when the name is cleared", async (_n, form, url, token) => {
    useServer(() => PING.clone());
    const c = saved();
    await expect(editAction(c, form)).resolves.toMatchObject({ ok: true, name: "香港运维机" });
    expect(calls.map((x) => x.url)).toEqual([url + "/api/ping", url + "/api/settings"]);
    expect(listConnections()).toEqual([{ id: c.id, kind: "server", name: "香港运维机", url, token }]);
  });

  test.each([
    ["a refused key", { name: "x", address: "http://h:7241", key: "cv_bad" }, () => new Response("", { status: 401 }), "密钥不正确"],
    ["an address with a password", { name: "x", address: "http://u:p@h:7241", key: "" }, () => json({}), "请填写有效的 HTTP 或 HTTPS 地址和密钥"],
  ])("%s leaves the record as it was", async (_n, form, settings, message) => {
    useServer(() => PING.clone(), settings);
    const c = saved();
    await expect(editAction(c, form)).resolves.toEqual({ ok: false, message });
    expect(listConnections()).toEqual([c]);
  });
});
