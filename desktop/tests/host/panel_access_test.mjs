// Panel servers reached from the real window's page origin: a stand-in on
// plain HTTP and one on HTTPS with a throwaway certificate. The connect
// screen verifies address and key, the frame's live stream opens with the
// bearer key, its indicator shows the server's name and streamed events
// reach the page.
//
//   node panel_access_test.mjs <corvane executable>
import { join } from "node:path";
import { fillConnectForm, startStandin } from "./standin.mjs";
import { assert, makeHome, makePki, removeHome, requireDisplay, runChecks, Session, waitFor } from "./webdriver_lib.mjs";

const [exe] = requireDisplay("node panel_access_test.mjs <corvane executable>");
const { home, env } = makeHome("corvane-panel-");
let session;
const servers = {};

const text = () => session.run(`return document.body.innerText`);

const fillAddressForm = (url, key, name) => fillConnectForm(session, url, key, name);

async function leaveToConnect() {
  await session.click(await session.waitForElement("the connection indicator", ".cv-conn"));
  await session.click(await session.waitForElement("the menu's 管理连接", '[role="menuitem"]', "管理连接"));
  await session.waitForElement("the connect screen", 'button[type="submit"]', "连接");
}

// Connects through the form and follows the frame until the stream is up.
async function connectAndFollow(server, name, tag) {
  const key = server.key;
  const seen = server.requests.length;
  await fillAddressForm(server.url, key, name);
  const shown = await waitFor(`the indicator "${name}"`, () =>
    session.run(`const t = document.querySelector(".cv-conn-text"); return t && t.textContent`).then((t) => t === name && t),
    20_000);
  assert(shown === name, shown);
  assert(server.streamCount() >= 1, "the indicator shows connected without an open stream");

  const reqs = server.requests.slice(seen);
  const ping = reqs.find((r) => r.path === "/api/ping");
  const settings = reqs.find((r) => r.path === "/api/settings");
  const stream = reqs.find((r) => r.path === "/api/stream");
  assert(ping && !ping.authorization, `ping: ${JSON.stringify(ping)}`);
  for (const r of [settings, stream]) {
    assert(r && r.authorization === `Bearer ${key}` && r.origin === "corvane://localhost", `request: ${JSON.stringify(r)}`);
  }
  const read = () =>
    session.run(`return { active: localStorage.getItem("cv.active"), list: JSON.parse(localStorage.getItem("cv.connections") || "[]") }`);
  const isSaved = (c) => c.url === server.url && c.name === name && c.kind === "server";
  await waitFor(`the saved connection "${name}"`, async () => {
    const stored = await read();
    return stored.list.some((c) => c.id === stored.active && isSaved(c));
  });

  // A first firing alert pushed down the stream shows its notice.
  server.push({ type: "alert", data: { status: "firing", count: 1, title: `磁盘将满 ${tag}` } });
  await waitFor("the streamed alert notice", async () => (await text()).includes(`告警：磁盘将满 ${tag}`));
  await session.screenshot(`window-panel-${tag}.png`);
}

const checks = [
  ["a wrong key is refused by the HTTP stand-in and the form says so", async () => {
    await session.pageReady();
    await fillAddressForm(servers.http.url, "cv_wrong", "错误密钥");
    await waitFor("the key error", async () => (await text()).includes("密钥不正确"));
    const settings = servers.http.requests.filter((r) => r.path === "/api/settings");
    assert(settings.length === 1 && settings[0].authorization === "Bearer cv_wrong", JSON.stringify(settings));
    assert(servers.http.streamCount() === 0, "a stream opened with the wrong key");
  }],

  ["a Panel server on plain HTTP connects from the page origin", async () => {
    await connectAndFollow(servers.http, "香港运维机", "http");
  }],

  ["a Panel server on HTTPS connects, and the HTTP stream is closed", async () => {
    await leaveToConnect();
    await connectAndFollow(servers.https, "上海核心机", "https");
    await waitFor("the HTTP stream to close", () => servers.http.streamCount() === 0);
  }],
];

await runChecks({
  async setup() {
    const pki = makePki(join(home, "pki"));
    servers.http = await startStandin({ name: "香港运维机", key: "cv_http_" + Math.random().toString(36).slice(2) });
    servers.https = await startStandin({ name: "上海核心机", key: "cv_https_" + Math.random().toString(36).slice(2), tls: pki });
    session = await Session.start({
      exe,
      env,
      // Trust exactly this certificate for 127.0.0.1, for this session only.
      browserOptions: { certificates: [{ host: "127.0.0.1", certificateFile: pki.cert }] },
    });
  },
  checks,
  async teardown() {
    if (session) await session.close();
    for (const s of Object.values(servers)) await s.close();
    removeHome(home);
  },
});
