// Desktop notifications from the real window on a private session bus,
// with python3-dbusmock standing in for the desktop's notification service:
// a first firing alert from a stand-in Panel server while the window is in
// the background raises one notification, a repeat within a minute none,
// activating it brings the window forward on the project's alerts tab, and
// with "桌面通知" off nothing is sent.
//
//   dbus-run-session -- node notify_test.mjs <corvane executable>
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fillConnectForm, startStandin } from "./standin.mjs";
import { assert, makeHome, removeHome, requireDisplay, runChecks, Session, waitFor } from "./webdriver_lib.mjs";

const [exe] = requireDisplay("dbus-run-session -- node notify_test.mjs <corvane executable>");
const bus = process.env.DBUS_SESSION_BUS_ADDRESS;
if (!bus || bus.includes("nonexistent")) {
  console.error("FAIL: no private session bus; run under dbus-run-session");
  process.exit(1);
}
const { home, env } = makeHome("corvane-notify-");
env.DBUS_SESSION_BUS_ADDRESS = bus;
const mockLog = join(home, "notifications.log");
const python = existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
const COVER = "corvane-notify-cover";
let daemon;
let cover;
let session;
let panel;

// Every Notify call the stand-in service received: [title, body] per call.
function notifications() {
  if (!existsSync(mockLog)) return [];
  return readFileSync(mockLog, "utf8")
    .split("\n")
    .filter((l) => / Notify /.test(l))
    .map((l) => {
      const quoted = [...l.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]);
      return [quoted[2], quoted[3]]; // app name, icon, then summary and body
    });
}
const bodies = () => notifications().map(([, body]) => body);

// Another X window takes the focus, so the program's window is in the background.
function focusElsewhere() {
  const x = (...args) => execFileSync("xdotool", args, { encoding: "utf8", timeout: 10_000 });
  const win = x("search", "--sync", "--onlyvisible", "--name", `^${COVER}$`).trim().split("\n")[0];
  x("windowraise", win);
  x("windowfocus", "--sync", win);
}
const pageFocused = () => session.run(`return document.hasFocus()`);
async function toBackground() {
  focusElsewhere();
  await waitFor("the window to lose the focus", async () => !(await pageFocused()));
}

const alert = (id, title, count = 1) => ({ type: "alert", data: { id, projectId: "p1", status: "firing", count, title } });
const text = () => session.run(`return document.body.innerText`);

const checks = [
  ["a first firing alert in the background raises one notification with its texts", async () => {
    await session.pageReady();
    await fillConnectForm(session, panel.url, panel.key, "香港运维机");
    await waitFor("the live stream", () => panel.streamCount() >= 1, 20_000);
    await toBackground();
    panel.push(alert("a1", "磁盘将满"));
    await waitFor("the notification", () => bodies().includes("告警：磁盘将满"));
    assert(JSON.stringify(notifications()) === JSON.stringify([["Corvane", "告警：磁盘将满"]]), JSON.stringify(notifications()));
  }],

  ["the same alert again within a minute raises none; another alert does", async () => {
    panel.push(alert("a1", "磁盘将满"));
    panel.push(alert("a2", "内存偏高"));
    await waitFor("the second alert's notification", () => bodies().includes("告警：内存偏高"));
    assert(bodies().filter((b) => b === "告警：磁盘将满").length === 1, JSON.stringify(bodies()));
  }],

  ["activating the notification brings the window forward on the project's alerts tab", async () => {
    // The stand-in numbers notifications from 1, in the order they came.
    execFileSync(python, ["-c", `
import dbus
o = dbus.SessionBus().get_object("org.freedesktop.Notifications", "/org/freedesktop/Notifications")
o.EmitSignal("org.freedesktop.Notifications", "ActionInvoked", "us", [dbus.UInt32(1), "default"], dbus_interface="org.freedesktop.DBus.Mock")
`]);
    await waitFor("the alerts tab", async () => (await session.url()) === "corvane://localhost/projects/p1/alerts");
    await waitFor("the window to have the focus", pageFocused);
  }],

  ["with 桌面通知 off nothing is sent", async () => {
    await session.run(`history.pushState(null, "", "/settings"); dispatchEvent(new PopStateEvent("popstate"))`);
    const box = await waitFor("the 桌面通知 switch", async () => {
      const el = await session.run(
        `return [...document.querySelectorAll("label")].find((l) => l.textContent.trim() === "桌面通知")?.querySelector("input") ?? null`,
      );
      return el ? Object.values(el)[0] : null;
    }, 20_000);
    await session.click(box);
    await waitFor("the setting stored", async () => (await session.run(`return localStorage.getItem("cv.notify")`)) === "off");
    await toBackground();
    panel.push(alert("a3", "网络中断"));
    await waitFor("the in-page notice", async () => (await text()).includes("告警：网络中断"));
    // Back on: the next alert arrives, the one sent while off never does.
    await session.run(`localStorage.setItem("cv.notify", "on")`);
    panel.push(alert("a4", "证书将过期"));
    await waitFor("the notification after turning it back on", () => bodies().includes("告警：证书将过期"));
    assert(!bodies().includes("告警：网络中断"), JSON.stringify(bodies()));
  }],
];

await runChecks({
  async setup() {
    daemon = spawn(python, ["-m", "dbusmock", "--template", "notification_daemon", "-l", mockLog], {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus },
      stdio: ["ignore", "ignore", "inherit"],
    });
    execFileSync("gdbus", ["wait", "--session", "--timeout", "20", "org.freedesktop.Notifications"], { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus } });
    cover = spawn("xmessage", ["-title", COVER, "-geometry", "300x120+10+10", "another window"], { env, stdio: "ignore" });
    panel = await startStandin({ name: "香港运维机", key: "cv_notify_" + Math.random().toString(36).slice(2) });
    session = await Session.start({ exe, env });
  },
  checks,
  context: () => `notifications: ${JSON.stringify(notifications())}`,
  async teardown() {
    if (session) await session.close();
    if (panel) await panel.close();
    for (const p of [cover, daemon]) p?.kill("SIGTERM");
    removeHome(home);
  },
});
