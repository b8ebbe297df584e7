import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { applyDemoParam, runLoginExchange } from "./login";
import { getActiveConnection, listConnections } from "./store";

const NOW = 1_750_000_000;
const TICKET = "0123456789abcdef".repeat(3);
const grant = { token: "cv_web_abc", name: "香港运维机", expiresAt: NOW + 3600 };
const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

let order: string[];
let sent: { url: string; init: RequestInit }[];

function useExchange(answer: () => Response | Promise<Response>) {
  const replace = window.history.replaceState.bind(window.history);
  vi.spyOn(window.history, "replaceState").mockImplementation((data, unused, url) => {
    order.push("replace " + url);
    replace(data, unused, url);
  });
  vi.stubGlobal("fetch", vi.fn(async (url: string, init: RequestInit) => {
    order.push("fetch, address " + window.location.href);
    sent.push({ url, init });
    return answer();
  }));
}

beforeEach(() => {
  localStorage.clear();
  order = [];
  sent = [];
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW * 1000);
  window.history.replaceState(null, "", "/connect#login=" + TICKET);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("login ticket exchange", () => {
  test("a valid ticket saves the connection, makes it active and lands on /", async () => {
    useExchange(() => json(grant));
    await runLoginExchange();
    const origin = window.location.origin;
    expect(order).toEqual(["replace /connect", "fetch, address " + origin + "/connect", "replace /"]);
    expect(sent[0].url).toBe(origin + "/api/login/exchange");
    expect(sent[0].init).toMatchObject({
      method: "POST",
      body: JSON.stringify({ ticket: TICKET }),
      cache: "no-store",
      redirect: "error",
      credentials: "same-origin",
    });
    expect((sent[0].init.headers as Record<string, string>).Authorization).toBeUndefined();
    expect(getActiveConnection()).toMatchObject({ url: origin, name: "香港运维机", token: "cv_web_abc", expiresAt: NOW + 3600, kind: "server" });
    expect(window.location.pathname + window.location.search + window.location.hash).toBe("/");
  });

  test("an empty name falls back to the page's host name", async () => {
    useExchange(() => json({ ...grant, name: "" }));
    await runLoginExchange();
    expect(getActiveConnection()?.name).toBe(window.location.hostname);
  });

  test.each([
    ["47 digits", TICKET.slice(1), () => json(grant)],
    ["49 digits", TICKET + "0", () => json(grant)],
    ["upper-case hex", TICKET.toUpperCase(), () => json(grant)],
    ["empty ticket", "", () => json(grant)],
    ["token without cv_web_", TICKET, () => json({ ...grant, token: "cv_abc" })],
    ["token not a string", TICKET, () => json({ ...grant, token: 5 })],
    ["no name", TICKET, () => json({ token: grant.token, expiresAt: grant.expiresAt })],
    ["fractional expiresAt", TICKET, () => json({ ...grant, expiresAt: NOW + 0.5 })],
    ["expiresAt as text", TICKET, () => json({ ...grant, expiresAt: String(NOW + 3600) })],
    ["expiresAt beyond safe integers", TICKET, () => json({ ...grant, expiresAt: 2 ** 53 })],
    ["expiresAt already past", TICKET, () => json({ ...grant, expiresAt: NOW - 10 })],
    ["not JSON", TICKET, () => new Response("<html>ok</html>")],
    ["JSON array", TICKET, () => json([grant])],
    ["ticket refused", TICKET, () => json({ error: "invalid" }, 401)],
    ["redirect", TICKET, () => Promise.reject(new TypeError("Failed to fetch: redirect"))],
    ["network failure", TICKET, () => Promise.reject(new TypeError("Failed to fetch"))],
  ])("%s → /connect?login=failed, ticket gone", async (_n, ticket, answer) => {
    window.history.replaceState(null, "", "/connect#login=" + ticket);
    useExchange(answer);
    await expect(runLoginExchange()).resolves.toBeUndefined();
    expect(window.location.pathname + window.location.search + window.location.hash).toBe("/connect?login=failed");
    expect(order[0]).toBe("replace /connect");
    expect(window.location.href).not.toContain(TICKET.slice(0, 20));
    expect(getActiveConnection()).toBeNull();
    expect(listConnections()).toEqual([]);
  });

  test("a bad ticket never reaches the network", async () => {
    window.history.replaceState(null, "", "/connect#login=" + TICKET.slice(1));
    useExchange(() => json(grant));
    await runLoginExchange();
    expect(sent).toEqual([]);
  });

  test.each([
    ["/connect/", "#login=" + TICKET],
    ["/", "#login=" + TICKET],
    ["/connect", "#other=" + TICKET],
    ["/connect", ""],
  ])("%s%s is left alone", async (path, hash) => {
    window.history.replaceState(null, "", path + hash);
    useExchange(() => json(grant));
    await runLoginExchange();
    expect(order).toEqual([]);
    expect(window.location.pathname + window.location.hash).toBe(path + hash);
  });
});

describe("demo parameter", () => {
  test.each([
    ["?demo", null, "demo"],
    ["?demo=1", null, "demo"],
    ["?x=1", null, null],
    ["?demo", "srv", "srv"],
  ])("%s with active %s → %s", (search, active, want) => {
    localStorage.setItem("cv.connections", JSON.stringify([{ id: "srv", name: "", url: "http://a", token: "t", kind: "server" }]));
    if (active) localStorage.setItem("cv.active", active);
    window.history.replaceState(null, "", "/" + search);
    applyDemoParam();
    expect(getActiveConnection()?.id ?? null).toBe(want);
  });
});
