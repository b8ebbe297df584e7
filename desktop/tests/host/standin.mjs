// A small stand-in Panel server for the window tests, on loopback only:
// /api/ping, a bearer check on everything else, /api/settings and the live
// stream /api/stream; CORS for the desktop page origin. Records every request.
import { readFileSync } from "node:fs";
import http from "node:http";
import https from "node:https";

const PAGE_ORIGIN = "corvane://localhost";

export async function startStandin({ name, key, tls } = {}) {
  const requests = [];
  const streams = new Set();

  const send = (res, status, body) => {
    res.writeHead(status, { "Content-Type": "application/json" });
    res.end(JSON.stringify(body));
  };

  const handle = (req, res) => {
    const url = new URL(req.url, "http://standin");
    const origin = req.headers.origin;
    if (origin === PAGE_ORIGIN) {
      res.setHeader("Access-Control-Allow-Origin", origin);
      res.setHeader("Vary", "Origin");
    }
    if (req.method === "OPTIONS") {
      if (origin !== PAGE_ORIGIN) return send(res, 403, { error: "origin not allowed" });
      res.setHeader("Access-Control-Allow-Methods", "GET, POST, PATCH, DELETE, OPTIONS");
      res.setHeader("Access-Control-Allow-Headers", "Authorization, Content-Type");
      res.writeHead(204);
      return res.end();
    }
    requests.push({ method: req.method, path: url.pathname, authorization: req.headers.authorization, origin });
    req.resume();

    if (url.pathname === "/api/ping") return send(res, 200, { app: "corvane", name, version: "0.9.0" });
    if (req.headers.authorization !== `Bearer ${key}`) return send(res, 401, { error: "密钥无效" });
    if (url.pathname === "/api/settings") return send(res, 200, { name, version: "0.9.0" });
    if (url.pathname === "/api/stream") {
      res.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-store" });
      res.write(": open\n\n");
      streams.add(res);
      res.on("close", () => streams.delete(res));
      return;
    }
    return send(res, 404, { error: "未找到" });
  };

  const server = tls
    ? https.createServer({ key: readFileSync(tls.key), cert: readFileSync(tls.cert) }, handle)
    : http.createServer(handle);
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  const { port } = server.address();
  return {
    url: `${tls ? "https" : "http"}://127.0.0.1:${port}`,
    name,
    key,
    requests,
    streamCount: () => streams.size,
    push(event) {
      for (const s of streams) s.write(`data: ${JSON.stringify(event)}\n\n`);
    },
    close() {
      for (const s of streams) s.destroy();
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// Fills the connect screen's address form in a WebDriver session and sends it.
export async function fillConnectForm(session, url, key, name) {
  await session.click(await session.waitForElement("the address tab", '[role="tab"]', "地址 + 密钥", 20_000));
  await session.type(await session.waitForElement("the address field", 'input[type="url"]'), url);
  await session.type(await session.waitForElement("the key field", 'input[type="password"]'), key);
  await session.type(await session.waitForElement("the name field", 'input[placeholder="例如 香港运维机"]'), name);
  await session.click(await session.waitForElement("the connect button", 'button[type="submit"]', "连接"));
}
