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
export type FallbackAnswer = { status: number; body: unknown } | undefined;
export type Fallback = (
  method: string,
  path: string,
  body: unknown,
  headers: http.IncomingHttpHeaders,
) => Promise<FallbackAnswer>;
/** Subscribes to the events of one stream path; returns the unsubscribe. */
export type EventSource = (path: string, onEvent: (event: StandinEvent) => void) => () => void;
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
  const text = typeof body === "string" ? body : JSON.stringify(body);
  res.writeHead(status, { "Content-Type": typeof body === "string" ? "text/plain; charset=utf-8" : "application/json" });
  res.end(text);
}

const eventFrame = (event: StandinEvent) => "data: " + JSON.stringify({ type: event.type, data: event.data ?? {} }) + "\n\n";

function openEvents(res: http.ServerResponse): void {
  res.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-store", Connection: "keep-alive" });
  res.write(": open\n\n");
}

function follow(res: http.ServerResponse, source: EventSource, path: string): void {
  const stop = source(path, (event) => {
    if (!res.writableEnded) res.write(eventFrame(event));
  });
  res.on("close", stop);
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
      openEvents(res);
      streams.add(res);
      res.on("close", () => streams.delete(res));
      if (eventSource) follow(res, eventSource, url.pathname);
      return;
    }
    if (method === "GET" && eventSource && url.pathname.endsWith("/stream")) {
      openEvents(res);
      follow(res, eventSource, url.pathname);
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
      const frame = eventFrame(event);
      for (const s of streams) s.write(frame);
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
