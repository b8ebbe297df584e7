// The whole self-update in the real window: an installed copy of the
// program finds a release made and signed by the publisher on a loopback
// HTTPS server, the page's dialog walks through "发现新版本", the download
// with its progress and "更新已就绪", and "立即重启" ends the program and
// starts the new executable with the same arguments and working folder.
//
//   node self_update_test.mjs <corvane executable> <corvane-publish>
import { randomBytes } from "node:crypto";
import {
  chmodSync, copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync, statSync, writeFileSync,
} from "node:fs";
import { join } from "node:path";
import { publishTree, startReleaseHost } from "./release_server.mjs";
import {
  assert, cmdlineOf, makeHome, makePki, removeHome, requireDisplay, runChecks, Session, sleep, waitFor,
} from "./webdriver_lib.mjs";

const [exe, publisher] = requireDisplay("node self_update_test.mjs <corvane executable> <corvane-publish>", 2);
const { home, env } = makeHome("corvane-self-update-");
const VERSION = "0.1.20";
const NOTES = "修复了告警推送延迟的问题。";
const install = join(home, "install");
const fresh = join(home, "release");
const workDir = join(home, "work");
const marker = join(home, "relaunched");
let session;
let server;
let program = null; // {pid, args, cwd, children} of the installed program before the restart
const hits = [];
let archiveSize = 0;
const releases = {};
let installedBefore = null;

// Big enough that the download is seen in progress; served slowly below.
const FILLER = randomBytes(4 << 20);

function writeNewTree() {
  mkdirSync(join(fresh, "share"), { recursive: true });
  writeFileSync(join(fresh, "corvane"),
    `#!/bin/sh\necho "${VERSION} started $*" > '${marker}.tmp'\npwd >> '${marker}.tmp'\nmv '${marker}.tmp' '${marker}'\n`);
  chmodSync(join(fresh, "corvane"), 0o755);
  writeFileSync(join(fresh, "filler.bin"), FILLER);
  writeFileSync(join(fresh, "share", "notes.txt"), NOTES + "\n");
}

const publishRelease = (name, port) => publishTree(publisher, home, { name, port, version: VERSION, notes: NOTES, tree: fresh });
const startReleaseServer = (pki) => startReleaseHost({ pki, version: VERSION, hits });

// Relative path → file content (or "dir") of every entry below `dir`.
function tree(dir, prefix = "") {
  const out = {};
  for (const name of readdirSync(dir).sort()) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) {
      out[prefix + name + "/"] = "dir";
      Object.assign(out, tree(p, prefix + name + "/"));
    } else {
      out[prefix + name] = readFileSync(p).toString("base64");
    }
  }
  return out;
}

const heading = () => session.updateHeading();
const dialogText = () => session.run(`return document.querySelector(".cv-update-dialog")?.innerText ?? ""`);
const waitForHeading = (h, timeoutMs) => session.waitForUpdateHeading(h, timeoutMs);
const pressButton = (label) => session.pressUpdateButton(label);

const checks = [
  ["a manual check finds the new version and the dialog offers it", async () => {
    await session.pageReady();
    await session.waitForElement("the connect screen", 'button[type="submit"]', "连接", 20_000);
    await session.run(`window.dispatchEvent(new Event("cv.checkUpdate"))`);
    await waitForHeading("发现新版本");
    const text = await dialogText();
    assert(text.includes(`Corvane 0.1.19　→　${VERSION}`), `version line: ${text}`);
    assert(text.includes(NOTES), `notes missing: ${text}`);
    await session.screenshot("window-update-available.png");
  }],

  ["a release signed with another key is refused and the installation stays as it was", async () => {
    installedBefore = tree(install);
    await pressButton("下载更新");
    await waitForHeading("更新未完成", 40_000);
    assert((await dialogText()).includes("网络连接或安装包校验遇到问题，请检查网络后重试。"), await dialogText());
    await session.screenshot("window-update-failed.png");
    assert(JSON.stringify(tree(install)) === JSON.stringify(installedBefore), "the installation changed after a refused release");
    assert(!readdirSync(home).some((n) => n.includes("-update-")), `working folders left: ${readdirSync(home)}`);
  }],

  ["after 重新检查 the trusted release downloads with its progress and is ready", async () => {
    server.publish(releases.good);
    hits.length = 0;
    await pressButton("重新检查");
    await waitForHeading("发现新版本");
    await pressButton("下载更新");
    const total = ` / ${(archiveSize / 1048576).toFixed(2)} MB`;
    // The text and the bar are read together: on a slow machine the download may end right after.
    await waitFor("a percentage and a progress bar below 100 while downloading", async () => {
      const [h, t] = [await heading(), await dialogText()];
      const bar = Number(await session.run(`return document.querySelector(".cv-update-bar")?.getAttribute("aria-valuenow")`));
      const m = /(\d+)%/.exec(t);
      return h === "正在下载更新" && m && Number(m[1]) > 0 && Number(m[1]) < 100 && t.includes(total) && bar > 0 && bar < 100 && t;
    });
    await session.screenshot("window-update-downloading.png");

    await waitForHeading("更新已就绪", 40_000);
    await waitFor("the signature note", async () => (await dialogText()).includes("签名校验已通过。"));
    await session.screenshot("window-update-ready.png");
    const state = (await session.call("Client.Update", "status")).value;
    assert(state.phase === "ready" && state.version === VERSION && state.received === archiveSize && state.total === archiveSize,
      JSON.stringify(state));
    assert(hits.filter((h) => h.endsWith(".tar.gz")).length === 1, `archive requests: ${hits}`);
  }],

  ["the new tree is installed before the restart, with nothing left beside it", async () => {
    const installed = tree(install);
    const wanted = tree(fresh);
    for (const [name, content] of Object.entries(wanted)) {
      assert(installed[name] === content, `${name} is not the released one`);
    }
    // Besides the released entries only the updater's own list of them.
    const extra = Object.keys(installed).filter((n) => !(n in wanted));
    assert(JSON.stringify(extra) === JSON.stringify([".corvane-installed"]), `unexpected entries: ${extra}`);
    assert(statSync(join(install, "corvane")).mode & 0o100, "the new executable lost its execute bit");
    const beside = readdirSync(home).filter((n) => n.includes("-update-"));
    assert(beside.length === 0, `working folders left beside the installation: ${beside}`);
  }],

  ["立即重启 ends the program and starts the new executable with the same arguments", async () => {
    const pid = session.programPid();
    assert(pid && cmdlineOf(pid)[0] === join(install, "corvane"), `the installed program is not running: ${pid && cmdlineOf(pid)}`);
    program = { pid, args: cmdlineOf(pid).slice(1), cwd: readlinkSync(`/proc/${pid}/cwd`), children: session.programs() };
    assert(program.cwd === workDir, `the program runs in ${program.cwd}`);

    const restart = await session.waitForElement(`the button "立即重启"`, ".cv-update-dialog button", "立即重启");
    // The program may end before the driver answers the click.
    await session.click(restart).catch(() => {});
    await waitFor("the relaunched executable's marker", () => existsSync(marker), 20_000);
    const [line, cwd] = readFileSync(marker, "utf8").trim().split("\n");
    assert(line === `${VERSION} started ${program.args.join(" ")}`, `marker: ${line}; args were ${JSON.stringify(program.args)}`);
    assert(cwd === workDir, `relaunched in ${cwd}`);
    // The old program and its web processes are gone, not left running.
    await waitFor("the old program and its web processes to end", () => program.children.every((p) => !existsSync(`/proc/${p}`) || isZombie(p)), 15_000);
  }],
];

function isZombie(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] === "Z";
  } catch {
    return true;
  }
}

await runChecks({
  async setup() {
    const pki = makePki(join(home, "pki"));
    server = await startReleaseServer(pki);
    writeNewTree();
    releases.good = publishRelease("good", server.port);
    // The same tree and version, signed by a key the program does not trust.
    releases.forged = publishRelease("forged", server.port);
    server.publish(releases.forged);
    archiveSize = releases.good.archive.length;
    mkdirSync(install);
    mkdirSync(workDir);
    copyFileSync(exe, join(install, "corvane"));
    chmodSync(join(install, "corvane"), 0o755);
    env.CORVANE_TEST_RELEASE_BASES = server.bases();
    env.CORVANE_TEST_UPDATE_KEY = releases.good.publicKey;
    env.CORVANE_TEST_CA_FILE = pki.ca;
    session = await Session.start({ exe: join(install, "corvane"), env, cwd: workDir });
  },
  checks,
  // Tells a program that died apart from one that is stuck.
  context: () => (program ? "" : `program ${session?.programPid() ?? "not running"}`),
  async teardown() {
    if (session) await session.close();
    for (const pid of program?.children ?? []) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
    if (server) await server.close();
    await sleep(100);
    removeHome(home);
  },
});
