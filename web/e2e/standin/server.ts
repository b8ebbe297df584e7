// A stand-in Panel server for browser tests: loopback only, a handful of endpoints,
// switches to misbehave, and a hook that lets the demo data answer everything else.
import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import http from "node:http";
import https from "node:https";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { serveStatic } from "./static";

export type StandinMode = "normal" | "html502" | "json-error" | "not-corvane";
export type StandinEvent = { type: string; data?: Record<string, unknown> };
/** A Buffer body is sent as it is, as JSON (answers made once and sent many times). */
export type FallbackAnswer = { status: number; body: unknown } | undefined;
export type Fallback = (
  method: string,
  path: string,
  body: unknown,
  headers: http.IncomingHttpHeaders,
) => Promise<FallbackAnswer>;
/** Subscribes to the events of one stream path; returns the unsubscribe. */
export type EventSource = (path: string, onEvent: (event: StandinEvent) => void) => () => void;
/**
 * A misbehaviour for the calls a fault matches:
 * - "html": 200 with an HTML page (a proxy or captive portal);
 * - "empty": 200 with no body;
 * - "body": this JSON body (default status 200), e.g. a wrong shape;
 * - "status": after the first `after` answers (default 1) pass, this status with an error body;
 * - "endless-line": (streams) keeps sending bytes that never end a line;
 * - "cr-lines": (streams) the normal events, lines ended by a lone CR.
 */
export type Fault =
  | { kind: "html" }
  | { kind: "empty" }
  | { kind: "body"; body: unknown; status?: number }
  | { kind: "status"; status: number; after?: number }
  | { kind: "endless-line" }
  | { kind: "cr-lines" };
/** "*" matches every method; a string pattern is a path (without the query), "*" in it any run of characters. */
export type FaultRule = { method: string; path: string | RegExp; fault: Fault };
export type RequestRecord = { method: string; path: string; authorization?: string; origin?: string; contentType?: string };

export type StandinOptions = {
  port?: number;
  /** PEM key and certificate, or true for a throwaway self-signed pair made with openssl. */
  tls?: { key: string | Buffer; cert: string | Buffer } | true;
  name?: string;
  version?: string;
  /** The connection key that /api/settings and friends accept. */
  key?: string;
  /** Also serve this built page tree, so sign-in links are same-origin. */
  pageRoot?: string;
  /** Page origins allowed besides loopback ones, "corvane://localhost" and "null". */
  origins?: string[];
};

export type Standin = {
  url: string;
  name: string;
  version: string;
  key: string;
  /** The certificate (PEM) when serving HTTPS. */
  cert?: string;
  requests: RequestRecord[];
  close(): Promise<void>;
  push(event: StandinEvent): void;
  streamCount(): number;
  waitForStreams(count?: number, timeoutMs?: number): Promise<void>;
  cutStream(): void;
  restoreStream(): void;
  setMode(mode: StandinMode): void;
  /** Adds a fault for matching calls (the latest added wins); returns its removal. */
  fault(method: string, path: string | RegExp, fault: Fault): () => void;
  clearFaults(): void;
  issueTicket(): string;
  ticketUsed(ticket: string): boolean;
  setFallback(handler: Fallback | null): void;
  /** Serves "/api/stream" and every other ".../stream" path as server-sent events from this source too. */
  setEventSource(source: EventSource | null): void;
};

const OPEN_CALLS = new Set(["GET /api/ping", "POST /api/login/exchange", "POST /api/public/status"]);
const LOOPBACK_ORIGIN = /^https?:\/\/(127\.0\.0\.1|localhost|\[::1\])(:\d+)?$/;

/** A self-signed certificate for 127.0.0.1 and localhost, made fresh with the openssl CLI. */
export function makeSelfSignedCert(): { key: string; cert: string } {
  const dir = mkdtempSync(path.join(tmpdir(), "standin-tls-"));
  try {
    const keyFile = path.join(dir, "key.pem");
    const certFile = path.join(dir, "cert.pem");
    execFileSync("openssl", [
      "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
      "-keyout", keyFile, "-out", certFile, "-days", "2", "-subj", "/CN=127.0.0.1",
      "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
    ], { stdio: "ignore" });
    return { key: readFileSync(keyFile, "utf8"), cert: readFileSync(certFile, "utf8") };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function send(res: http.ServerResponse, status: number, body: unknown): void {
  if (body === undefined || body === null) {
    res.writeHead(status);
    res.end();
    return;
  }
  if (Buffer.isBuffer(body)) {
    res.writeHead(status, { "Content-Type": "application/json" });
    res.end(body);
    return;
  }
  const text = typeof body === "string" ? body : JSON.stringify(body);
  res.writeHead(status, { "Content-Type": typeof body === "string" ? "text/plain; charset=utf-8" : "application/json" });
  res.end(text);
}

const eventFrame = (event: StandinEvent, eol = "\n") =>
  "data: " + JSON.stringify({ type: event.type, data: event.data ?? {} }) + eol + eol;

function openEvents(res: http.ServerResponse, eol = "\n"): void {
  res.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-store", Connection: "keep-alive" });
  res.write(": open" + eol + eol);
}

function follow(res: http.ServerResponse, source: EventSource, path: string, eol = "\n"): void {
  const stop = source(path, (event) => {
    if (!res.writableEnded) res.write(eventFrame(event, eol));
  });
  res.on("close", stop);
}

/** Sends "data: xxxx…" without ever a line end, paced by the socket's drain, until the client goes. */
function endlessLine(res: http.ServerResponse): void {
  openEvents(res);
  const chunk = "x".repeat(64 * 1024);
  res.write("data: ");
  let timer: ReturnType<typeof setTimeout> | undefined;
  const pump = () => {
    timer = undefined;
    if (res.writableEnded || res.destroyed) return;
    if (res.write(chunk)) timer = setTimeout(pump, 5);
    else res.once("drain", pump);
  };
  res.on("close", () => clearTimeout(timer));
  pump();
}

const globRegExp = (glob: string) =>
  new RegExp("^" + glob.split("*").map((part) => part.replace(/[.+?^${}()|[\]\\]/g, "\\$&")).join(".*") + "$");

type ActiveFault = FaultRule & { match: (path: string) => boolean; seen: number };

function faultAnswer(res: http.ServerResponse, fault: Fault): boolean {
  switch (fault.kind) {
    case "html":
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      res.end("<!doctype html><html><head><title>登录</title></head><body><form>请先登录</form></body></html>");
      return true;
    case "empty":
      res.writeHead(200);
      res.end();
      return true;
    case "body":
      res.writeHead(fault.status ?? 200, { "Content-Type": "application/json" });
      res.end(JSON.stringify(fault.body));
      return true;
    case "status":
      send(res, fault.status, { error: fault.status === 401 ? "密钥无效" : "服务端出错了" });
      return true;
    default:
      return false;
  }
}

async function readBody(req: http.IncomingMessage): Promise<string> {
  const chunks: Buffer[] = [];
  for await (const c of req) chunks.push(c as Buffer);
  return Buffer.concat(chunks).toString("utf8");
}

export async function startStandin(opts: StandinOptions = {}): Promise<Standin> {
  const name = opts.name ?? "测试服务端";
  const version = opts.version ?? "0.9.0";
  const key = opts.key ?? "cv_" + randomBytes(12).toString("hex");
  const tls = opts.tls === true ? makeSelfSignedCert() : opts.tls;
  const extraOrigins = new Set(["corvane://localhost", "null", ...(opts.origins ?? [])]);

  let mode: StandinMode = "normal";
  let streamCut = false;
  let fallback: Fallback | null = null;
  let eventSource: EventSource | null = null;
  const streams = new Set<http.ServerResponse>();
  const tickets = new Map<string, boolean>(); // ticket → used
  const webTokens = new Set<string>();
  const requests: RequestRecord[] = [];
  const streamEol = new Map<http.ServerResponse, string>();
  let faults: ActiveFault[] = [];

  /** The fault that this call meets now, counting it against "status" faults' good answers. */
  function faultFor(method: string, pathname: string, search: string): Fault | undefined {
    for (let i = faults.length - 1; i >= 0; i--) {
      const f = faults[i];
      if ((f.method !== "*" && f.method !== method) || !f.match(pathname + (typeof f.path === "string" ? "" : search))) continue;
      f.seen += 1;
      if (f.fault.kind === "status" && f.seen <= (f.fault.after ?? 1)) return undefined;
      return f.fault;
    }
    return undefined;
  }

  const allowedOrigin = (origin: string | undefined) =>
    origin !== undefined && (LOOPBACK_ORIGIN.test(origin) || extraOrigins.has(origin));

  async function handle(req: http.IncomingMessage, res: http.ServerResponse): Promise<void> {
    const url = new URL(req.url ?? "/", "http://standin");
    const method = req.method ?? "GET";
    const origin = req.headers.origin;

    if (!url.pathname.startsWith("/api/")) {
      if (opts.pageRoot) return serveStatic(opts.pageRoot, req, res);
      return send(res, 404, { error: "未找到" });
    }

    if (allowedOrigin(origin)) {
      res.setHeader("Access-Control-Allow-Origin", origin!);
      res.setHeader("Vary", "Origin");
    }
    if (method === "OPTIONS") {
      if (!allowedOrigin(origin)) return send(res, 403, { error: "origin not allowed" });
      res.setHeader("Access-Control-Allow-Methods", "GET, POST, PATCH, DELETE, OPTIONS");
      res.setHeader("Access-Control-Allow-Headers", "Authorization, Content-Type");
      res.setHeader("Access-Control-Max-Age", "600");
      if (req.headers["access-control-request-private-network"]) res.setHeader("Access-Control-Allow-Private-Network", "true");
      res.writeHead(204);
      res.end();
      return;
    }

    requests.push({
      method,
      path: url.pathname + url.search,
      authorization: req.headers.authorization,
      origin,
      contentType: req.headers["content-type"],
    });

    const text = await readBody(req);
    let body: unknown = null;
    if (text !== "") {
      try {
        body = JSON.parse(text);
      } catch {
        return send(res, 400, { error: "请求体不是 JSON" });
      }
    }

    if (mode === "html502") {
      res.writeHead(502, { "Content-Type": "text/html; charset=utf-8" });
      res.end("<!doctype html><html><body><h1>502 Bad Gateway</h1></body></html>");
      return;
    }

    const fault = faultFor(method, url.pathname, url.search);
    if (fault && faultAnswer(res, fault)) return;
    const isStream = method === "GET" && (url.pathname === "/api/stream" || (eventSource !== null && url.pathname.endsWith("/stream")));
    if (fault?.kind === "endless-line" && isStream) return endlessLine(res);
    const eol = fault?.kind === "cr-lines" ? "\r" : "\n";

    const call = method + " " + url.pathname;
    if (call === "GET /api/ping") {
      if (mode === "not-corvane") return send(res, 200, { app: "something-else", name: "nginx", version: "1.0" });
      return send(res, 200, { app: "corvane", name, version });
    }
    if (mode === "json-error") return send(res, 500, { error: "服务端出错了" });

    if (call === "POST /api/login/exchange") {
      const ticket = (body as { ticket?: unknown } | null)?.ticket;
      if (typeof ticket !== "string" || tickets.get(ticket) !== false) return send(res, 401, { error: "登录链接无效或已使用" });
      tickets.set(ticket, true);
      const token = "cv_web_" + randomBytes(16).toString("hex");
      webTokens.add(token);
      return send(res, 200, { token, name, expiresAt: Math.floor(Date.now() / 1000) + 7 * 86400 });
    }

    if (!OPEN_CALLS.has(call)) {
      const auth = req.headers.authorization ?? "";
      const given = auth.startsWith("Bearer ") ? auth.slice(7) : "";
      if (given !== key && !webTokens.has(given)) return send(res, 401, { error: "密钥无效" });
    }

    if (call === "GET /api/stream") {
      if (streamCut) return send(res, 503, { error: "stream unavailable" });
      openEvents(res, eol);
      streams.add(res);
      streamEol.set(res, eol);
      res.on("close", () => {
        streams.delete(res);
        streamEol.delete(res);
      });
      if (eventSource) follow(res, eventSource, url.pathname, eol);
      return;
    }
    if (isStream && eventSource) {
      openEvents(res, eol);
      follow(res, eventSource, url.pathname, eol);
      return;
    }

    if (fallback) {
      const answer = await fallback(method, url.pathname + url.search, body, req.headers);
      if (answer) return send(res, answer.status, answer.body);
    }

    if (call === "GET /api/settings") return send(res, 200, { name, version });
    return send(res, 404, { error: "未找到" });
  }

  const listener = (req: http.IncomingMessage, res: http.ServerResponse) => {
    handle(req, res).catch((err) => {
      if (!res.headersSent) send(res, 500, { error: String(err instanceof Error ? err.message : err) });
      else res.destroy();
    });
  };
  const server = tls ? https.createServer({ key: tls.key, cert: tls.cert }, listener) : http.createServer(listener);
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(opts.port ?? 0, "127.0.0.1", () => resolve());
  });
  const { port } = server.address() as AddressInfo;

  const closeStreams = () => {
    for (const s of streams) s.destroy();
    streams.clear();
  };

  return {
    url: `${tls ? "https" : "http"}://127.0.0.1:${port}`,
    name,
    version,
    key,
    cert: tls ? String(tls.cert) : undefined,
    requests,
    close: () =>
      new Promise<void>((resolve) => {
        closeStreams();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
    push(event) {
      for (const s of streams) s.write(eventFrame(event, streamEol.get(s)));
    },
    streamCount: () => streams.size,
    async waitForStreams(count = 1, timeoutMs = 20_000) {
      const until = Date.now() + timeoutMs;
      while (streams.size < count) {
        if (Date.now() > until) throw new Error(`stand-in: ${streams.size} of ${count} streams open after ${timeoutMs} ms`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    cutStream() {
      streamCut = true;
      closeStreams();
    },
    restoreStream() {
      streamCut = false;
    },
    setMode(m) {
      mode = m;
    },
    fault(method, pattern, fault) {
      const re = typeof pattern === "string" ? globRegExp(pattern) : pattern;
      const active: ActiveFault = { method: method.toUpperCase(), path: pattern, fault, match: (p) => re.test(p), seen: 0 };
      faults.push(active);
      return () => {
        faults = faults.filter((f) => f !== active);
      };
    },
    clearFaults() {
      faults = [];
    },
    issueTicket() {
      const ticket = randomBytes(24).toString("hex");
      tickets.set(ticket, false);
      return ticket;
    },
    ticketUsed: (ticket) => tickets.get(ticket) === true,
    setFallback(handler) {
      fallback = handler;
    },
    setEventSource(source) {
      eventSource = source;
    },
  };
}
