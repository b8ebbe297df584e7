// The per-user installation as `make install` lays it out under a
// temporary HOME, an update from the local HTTPS release server replacing
// ~/.local/lib/corvane/app, and the desktop entry refreshed at the next start.
//
// scripts/uninstall.sh then takes it all away again.
//
//   node install_update_test.mjs <cmake> <build folder> <corvane-publish>
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readdirSync, readFileSync, readlinkSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { publishTree, startReleaseHost } from "./release_server.mjs";
import { assert, makeHome, makePki, removeHome, requireDisplay, runChecks, Session, sleep, waitFor } from "./webdriver_lib.mjs";

const [cmake, build, publisher] = requireDisplay("node install_update_test.mjs <cmake> <build folder> <corvane-publish>", 3);
const { home, env } = makeHome("corvane-install-");
env.HOME = home;
const VERSION = "0.1.20";
const ID = "dev.corvane.Desktop";
const local = join(home, ".local");
const libDir = join(local, "lib/corvane");
const app = join(libDir, "app");
const stage = join(home, "stage");
const entryPath = join(local, "share/applications", `${ID}.desktop`);
const NEW_COMMENT = "Comment=AI 运维驾驶舱 · 新版";
let server;
let session;
let next;

const entry = () => (existsSync(entryPath) ? readFileSync(entryPath, "utf8") : "");
const besideApp = () => readdirSync(libDir).sort();

const checks = [
  ["the install lays out the folder, the link and the desktop files", async () => {
    const files = ["corvane", `share/applications/${ID}.desktop`, `share/icons/hicolor/scalable/apps/${ID}.svg`, `share/metainfo/${ID}.metainfo.xml`];
    for (const f of files) assert(existsSync(join(app, f)), `missing in the installation folder: ${f}`);
    assert(readlinkSync(join(local, "bin/corvane")) === "../lib/corvane/app/corvane", readlinkSync(join(local, "bin/corvane")));
    const text = entry();
    assert(text.includes(`\nExec=${app}/corvane\n`) && text.includes(`\nIcon=${app}/share/icons/hicolor/scalable/apps/${ID}.svg\n`), text);
    for (const f of [`share/icons/hicolor/scalable/apps/${ID}.svg`, `share/metainfo/${ID}.metainfo.xml`]) {
      assert(readFileSync(join(local, f), "utf8") === readFileSync(join(app, f), "utf8"), `${f} differs from the installation folder's`);
    }
    execFileSync("desktop-file-validate", [entryPath]);
    assert(JSON.stringify(besideApp()) === JSON.stringify(["app"]), `beside the installation folder: ${besideApp()}`);
  }],

  ["an update from the release server replaces the installation folder", async () => {
    session = await Session.start({ exe: join(local, "bin/corvane"), env });
    await session.pageReady();
    await session.run(`window.dispatchEvent(new Event("cv.checkUpdate"))`);
    await session.waitForUpdateHeading("发现新版本", 20_000);
    await session.pressUpdateButton("下载更新");
    await session.waitForUpdateHeading("更新已就绪", 40_000);
    const shipped = readFileSync(join(stage, `share/applications/${ID}.desktop`), "utf8");
    assert(readFileSync(join(app, `share/applications/${ID}.desktop`), "utf8") === shipped, "the installation folder keeps the old entry");
    assert(!entry().includes(NEW_COMMENT), "the entry changed before the next start");
    assert(JSON.stringify(besideApp()) === JSON.stringify([".app.update-lock", "app"]), `beside the installation folder: ${besideApp()}`);
    await session.close();
    session = null;
  }],

  ["the next start refreshes the desktop entry from the installation folder", async () => {
    next = spawn(join(local, "bin/corvane"), [], { env, stdio: "ignore" });
    await waitFor("the refreshed entry", () => entry().includes(NEW_COMMENT), 20_000);
    const text = entry();
    assert(text.includes(`\nExec=${app}/corvane\n`), text);
    execFileSync("desktop-file-validate", [entryPath]);
    assert(JSON.stringify(besideApp()) === JSON.stringify([".app.update-lock", "app"]), `beside the installation folder: ${besideApp()}`);
  }],

  ["the uninstall script removes the installation and its desktop files, nothing else", async () => {
    next.kill("SIGTERM");
    await new Promise((r) => next.once("exit", r));
    next = null;
    const uninstall = join(import.meta.dirname, "../../../scripts/uninstall.sh");
    execFileSync(uninstall, [local], { env, stdio: "ignore" });
    const left = (dir) => (existsSync(dir) ? readdirSync(dir, { recursive: true }).filter((n) => !statSync(join(dir, n)).isDirectory()) : []);
    assert(!existsSync(libDir) && !existsSync(join(local, "bin/corvane")), "the installation or its link is still there");
    assert(left(join(local, "share")).length === 0, `left under share: ${left(join(local, "share"))}`);
  }],
];

await runChecks({
  async setup() {
    const pki = makePki(join(home, "pki"));
    server = await startReleaseHost({ pki, version: VERSION });
    const install = (prefix, ...more) =>
      execFileSync(cmake, ["--install", build, "--prefix", prefix, ...more], { env, stdio: ["ignore", "ignore", "inherit"] });
    install(local);
    // The release: this build's installation folder with a changed entry.
    install(join(home, "staged"), "--component", "app");
    execFileSync("cp", ["-a", join(home, "staged/lib/corvane/app"), stage]);
    const template = join(stage, `share/applications/${ID}.desktop`);
    writeFileSync(template, readFileSync(template, "utf8").replace(/^Comment=.*$/m, NEW_COMMENT));
    const release = publishTree(publisher, home, { name: "next", port: server.port, version: VERSION, notes: "新版", tree: stage });
    server.publish(release);
    env.CORVANE_TEST_RELEASE_BASES = server.bases();
    env.CORVANE_TEST_UPDATE_KEY = release.publicKey;
    env.CORVANE_TEST_CA_FILE = pki.ca;
  },
  checks,
  async teardown() {
    if (session) await session.close();
    if (next) {
      next.kill("SIGTERM");
      await Promise.race([new Promise((r) => next.once("exit", r)), sleep(5000)]);
      next.kill("SIGKILL");
    }
    if (server) await server.close();
    removeHome(home);
  },
});
