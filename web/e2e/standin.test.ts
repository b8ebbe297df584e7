// The stand-in and the harness are test support; these checks keep them honest.
import { mkdtempSync, mkdirSync, writeFileSync } from "node:fs";
import https from "node:https";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { staysLocal } from "./harness";
import { startStandin, type Standin } from "./standin/server";
import { startStaticServer } from "./standin/static";

const PAGE = "http://127.0.0.1:5999";

describe("stand-in Panel server", () => {
  let s: Standin;
  beforeAll(async () => {
    s = await startStandin({ name: "香港运维机", key: "cv_test" });
  });
  afterAll(() => s.close());

  const call = (p: string, init: RequestInit = {}) => fetch(s.url + p, init);
  const auth = (key = "cv_test") => ({ headers: { Authorization: "Bearer " + key } });

  test("binds loopback and says who it is", async () => {
    expect(s.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
    expect(await (await call("/api/ping")).json()).toEqual({ app: "corvane", name: "香港运维机", version: "0.9.0" });
  });

  test.each([
    [PAGE, true],
    ["corvane://localhost", true],
    ["null", true],
    ["http://evil.example", false],
  ])("preflight from %s allowed: %s", async (origin, ok) => {
    const res = await call("/api/settings", {
      method: "OPTIONS",
      headers: { Origin: origin, "Access-Control-Request-Method": "GET", "Access-Control-Request-Headers": "authorization,content-type" },
    });
    expect(res.status).toBe(ok ? 204 : 403);
    expect(res.headers.get("access-control-allow-origin")).toBe(ok ? origin : null);
    if (ok) expect(res.headers.get("access-control-allow-headers")).toContain("Authorization");
  });

  test.each([
    ["no key", {}, 401],
    ["wrong key", auth("cv_wrong"), 401],
    ["right key", auth(), 200],
  ])("settings with %s → %i", async (_n, init, status) => {
    const res = await call("/api/settings", init);
    expect(res.status).toBe(status);
    expect(res.headers.get("content-type")).toBe("application/json");
  });

  test("a ticket works once and its token opens the closed calls", async () => {
    const ticket = s.issueTicket();
    expect(ticket).toMatch(/^[0-9a-f]{48}$/);
    const exchange = () => call("/api/login/exchange", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ ticket }) });
    const first = await exchange();
    const grant = await first.json();
    expect(grant).toMatchObject({ token: expect.stringMatching(/^cv_web_/), name: "香港运维机", expiresAt: expect.any(Number) });
    expect(s.ticketUsed(ticket)).toBe(true);
    expect((await exchange()).status).toBe(401);
    expect((await call("/api/settings", auth(grant.token))).status).toBe(200);
  });

  test("stream: events pushed, cut answers 503 until restored", async () => {
    const ctl = new AbortController();
    const res = await call("/api/stream", { ...auth(), signal: ctl.signal });
    expect(res.headers.get("content-type")).toBe("text/event-stream");
    await s.waitForStreams(1);
    const reader = res.body!.getReader();
    s.push({ type: "metrics", data: { projectId: "p1" } });
    let text = "";
    while (!text.includes("metrics")) text += new TextDecoder().decode((await reader.read()).value);
    expect(text).toContain('data: {"type":"metrics","data":{"projectId":"p1"}}\n\n');
    s.cutStream();
    expect(await reader.read().then((r) => r.done, () => true)).toBe(true);
    expect((await call("/api/stream", auth())).status).toBe(503);
    s.restoreStream();
    const again = await call("/api/stream", { ...auth(), signal: ctl.signal });
    expect(again.status).toBe(200);
    ctl.abort();
  });

  test.each([
    ["html502", "/api/ping", 502, "text/html; charset=utf-8"],
    ["json-error", "/api/settings", 500, "application/json"],
    ["not-corvane", "/api/ping", 200, "application/json"],
  ] as const)("mode %s", async (mode, p, status, type) => {
    s.setMode(mode);
    try {
      const res = await call(p, auth());
      expect(res.status).toBe(status);
      expect(res.headers.get("content-type")).toBe(type);
      const body = await res.text();
      if (mode === "json-error") expect(JSON.parse(body).error).toBeTruthy();
      if (mode === "not-corvane") expect(JSON.parse(body).app).not.toBe("corvane");
    } finally {
      s.setMode("normal");
    }
  });

  test.each([
    ["html", { kind: "html" }, 200, "text/html; charset=utf-8", (t: string) => t.startsWith("<!doctype html>")],
    ["empty", { kind: "empty" }, 200, null, (t: string) => t === ""],
    ["body", { kind: "body", body: { model: { x: 1 } } }, 200, "application/json", (t: string) => t === '{"model":{"x":1}}'],
  ] as const)("fault %s on a path", async (_n, fault, status, type, bodyOk) => {
    const clear = s.fault("GET", "/api/set*", fault);
    try {
      const res = await call("/api/settings", auth());
      expect(res.status).toBe(status);
      expect(res.headers.get("content-type")).toBe(type);
      expect(bodyOk(await res.text())).toBe(true);
      expect((await call("/api/settings", { ...auth(), method: "POST" })).status).not.toBe(status);
    } finally {
      clear();
    }
    expect(await (await call("/api/settings", auth())).json()).toMatchObject({ name: "香港运维机" });
  });

  test.each([401, 500])("fault status %i after the first good answer, per pattern", async (status) => {
    const clear = s.fault("*", /^\/api\/settings/, { kind: "status", status });
    try {
      expect((await call("/api/settings", auth())).status).toBe(200);
      for (let i = 0; i < 2; i++) {
        const res = await call("/api/settings?x=" + i, auth());
        expect(res.status).toBe(status);
        expect((await res.json()).error).toBeTruthy();
      }
      expect((await call("/api/ping")).status).toBe(200);
    } finally {
      clear();
    }
    expect((await call("/api/settings", auth())).status).toBe(200);
  });

  test("stream fault: an endless line keeps coming without a line end", async () => {
    s.fault("GET", "/api/stream", { kind: "endless-line" });
    const ctl = new AbortController();
    try {
      const res = await call("/api/stream", { ...auth(), signal: ctl.signal });
      const reader = res.body!.getReader();
      let text = "";
      while (text.length < 1024 * 1024) text += new TextDecoder().decode((await reader.read()).value);
      expect(text.startsWith(": open\n\ndata: ")).toBe(true);
      expect(text.slice(": open\n\n".length)).not.toMatch(/[\r\n]/);
    } finally {
      ctl.abort();
      s.clearFaults();
    }
  });

  test("stream fault: lines ended by a lone CR", async () => {
    s.fault("GET", "/api/stream", { kind: "cr-lines" });
    const ctl = new AbortController();
    try {
      const res = await call("/api/stream", { ...auth(), signal: ctl.signal });
      await s.waitForStreams(1);
      const reader = res.body!.getReader();
      s.push({ type: "metrics", data: { projectId: "p1" } });
      let text = "";
      while (!text.includes("metrics")) text += new TextDecoder().decode((await reader.read()).value);
      expect(text).toBe(': open\r\rdata: {"type":"metrics","data":{"projectId":"p1"}}\r\r');
    } finally {
      ctl.abort();
      s.clearFaults();
    }
  });

  test("the fallback answers what the built-ins do not, behind the key", async () => {
    s.setFallback(async (method, p, body) => (p.startsWith("/api/echo") ? { status: 200, body: { method, p, body } } : undefined));
    try {
      const res = await call("/api/echo?x=1", { method: "POST", ...auth(), body: '{"a":1}' });
      expect(await res.json()).toEqual({ method: "POST", p: "/api/echo?x=1", body: { a: 1 } });
      expect((await call("/api/echo")).status).toBe(401);
      expect((await call("/api/nothing", auth())).status).toBe(404);
    } finally {
      s.setFallback(null);
    }
  });
});

describe("page tree serving", () => {
  let root: string;
  let srv: { url: string; close(): Promise<void> };
  beforeAll(async () => {
    root = mkdtempSync(path.join(tmpdir(), "tree-"));
    mkdirSync(path.join(root, "assets"));
    writeFileSync(path.join(root, "index.html"), "<!doctype html><title>page</title>");
    writeFileSync(path.join(root, "assets", "app.js"), "console.log(1)");
    writeFileSync(path.join(tmpdir(), "outside.txt"), "secret");
    srv = await startStaticServer(root);
  });
  afterAll(() => srv.close());

  test.each([
    ["/", 200, "text/html; charset=utf-8"],
    ["/connect", 200, "text/html; charset=utf-8"],
    ["/projects/prj_1/board", 200, "text/html; charset=utf-8"],
    ["/assets/app.js", 200, "text/javascript; charset=utf-8"],
    ["/assets/missing.js", 404, null],
    ["/favicon.svg", 404, null],
    ["/..%2f..%2foutside.txt", 404, null],
  ])("%s → %i", async (p, status, type) => {
    const res = await fetch(srv.url + p);
    expect(res.status).toBe(status);
    if (type) expect(res.headers.get("content-type")).toBe(type);
  });
});

test("HTTPS variant with a throwaway certificate", async () => {
  const s = await startStandin({ tls: true });
  try {
    expect(s.url).toMatch(/^https:\/\/127\.0\.0\.1:/);
    const body = await new Promise<string>((resolve, reject) => {
      https.get(s.url + "/api/ping", { ca: s.cert }, (res) => {
        let t = "";
        res.on("data", (c) => (t += c));
        res.on("end", () => resolve(t));
      }).on("error", reject);
    });
    expect(JSON.parse(body).app).toBe("corvane");
  } finally {
    await s.close();
  }
});

test.each([
  ["http://127.0.0.1:3/x", true],
  ["http://localhost/x", true],
  ["ws://[::1]:9/x", true],
  ["data:text/plain,hi", true],
  ["blob:http://127.0.0.1/abc", true],
  ["corvane://localhost/", true],
  ["https://fonts.example.com/a.woff2", false],
  ["http://10.0.0.5:7241/api/ping", false],
  ["wss://example.com/", false],
])("staysLocal(%s) = %s", (url, want) => expect(staysLocal(url)).toBe(want));

describe("loopback guard", () => {
  test("a request off loopback is blocked and recorded", async () => {
    const { launchBrowser, newPage } = await import("./harness");
    const srv = await startStandin();
    const browser = await launchBrowser();
    try {
      const page = await newPage(browser, { baseURL: srv.url });
      await page.goto("/api/ping");
      // TEST-NET-1: never routed, and blocked before it could be sent.
      const outcome = await page.evaluate(() => fetch("http://192.0.2.1/probe").then(() => "sent", () => "blocked"));
      expect(outcome).toBe("blocked");
      expect(page.takeOffLoopback()).toEqual(["http://192.0.2.1/probe"]);
      expect(await page.evaluate(() => fetch("/api/ping").then((r) => r.status))).toBe(200);
      expect(page.offLoopback()).toEqual([]);
    } finally {
      await browser.close();
      await srv.close();
    }
  });
});
