// The system package: built with CPack from this build, its desktop entry
// and metainfo validated, installed with dpkg, `corvane --version` from
// /usr/bin, the window started from /usr/bin with its update dialog saying
// that this installation does not update itself, and removed again leaving
// nothing behind. Installing needs root: without it the test is skipped.
//
//   node package_test.mjs <cpack> <build folder>
import { execFileSync } from "node:child_process";
import { existsSync, lstatSync, mkdtempSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { assert, makeHome, removeHome, requireDisplay, runChecks, Session } from "./webdriver_lib.mjs";

const SKIP = 77;
const [cpack, build] = requireDisplay("node package_test.mjs <cpack> <build folder>", 2);
if (process.getuid() !== 0) {
  console.log("skip: installing a package with dpkg needs root (CI runs this test as root)");
  process.exit(SKIP);
}
for (const tool of ["dpkg", "dpkg-deb", "desktop-file-validate", "appstreamcli"]) {
  try {
    execFileSync("sh", ["-c", `command -v ${tool}`], { stdio: "ignore" });
  } catch {
    console.log(`FAIL: ${tool} is missing (scripts/setup.sh installs it)`);
    process.exit(1);
  }
}
if (existsSync("/opt/corvane") || existsSync("/usr/bin/corvane")) {
  console.log("skip: a corvane installation is already on this machine; the test would replace it");
  process.exit(SKIP);
}
const { home, env } = makeHome("corvane-package-");
const out = mkdtempSync(join(tmpdir(), "corvane-deb-"));
const ID = "dev.corvane.Desktop";
let deb = "";
let files = [];
let installed = false;
let session;

const run = (cmd, args) => execFileSync(cmd, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });

const checks = [
  ["the package holds the installation folder, its marker, the link and the desktop files", async () => {
    run(cpack, ["--config", join(build, "CPackConfig.cmake"), "-B", out]);
    deb = readdirSync(out).filter((n) => n.endsWith(".deb")).map((n) => join(out, n))[0];
    assert(deb, `no package in ${readdirSync(out)}`);
    const listed = run("dpkg-deb", ["-c", deb]);
    for (const path of ["./opt/corvane/corvane", "./opt/corvane/.package-managed", "./usr/bin/corvane -> /opt/corvane/corvane",
      `./usr/share/applications/${ID}.desktop`, `./usr/share/icons/hicolor/scalable/apps/${ID}.svg`,
      `./usr/share/metainfo/${ID}.metainfo.xml`]) {
      assert(listed.includes(path), `${path} is not in the package:\n${listed}`);
    }
    const depends = run("dpkg-deb", ["-f", deb, "Depends"]);
    assert(/libwebkit2gtk-4\.1-0/.test(depends) && /libsodium/.test(depends), `dependencies: ${depends}`);
  }],

  ["the desktop entry and the metainfo are valid", async () => {
    const tree = join(out, "tree");
    run("dpkg-deb", ["-x", deb, tree]);
    run("desktop-file-validate", [join(tree, `usr/share/applications/${ID}.desktop`)]);
    run("appstreamcli", ["validate", "--no-net", join(tree, `usr/share/metainfo/${ID}.metainfo.xml`)]);
  }],

  ["dpkg installs it and corvane --version answers from /usr/bin", async () => {
    run("dpkg", ["-i", deb]);
    installed = true;
    files = run("dpkg-query", ["-L", "corvane"]).split("\n").filter(Boolean);
    const version = run("/usr/bin/corvane", ["--version"]).trim();
    assert(version === "Corvane 0.1.19", version);
  }],

  ["the installed window opens and its update dialog says it cannot update itself", async () => {
    session = await Session.start({ exe: "/usr/bin/corvane", env });
    await session.pageReady();
    await session.run(`window.dispatchEvent(new Event("cv.checkUpdate"))`);
    await session.waitForUpdateHeading("当前无法自动更新", 20_000);
    const state = (await session.call("Client.Update", "status")).value;
    assert(state.phase === "disabled", JSON.stringify(state));
    await session.screenshot("window-package-update-disabled.png");
    await session.close();
    session = null;
    // Nothing of the updater beside the package's folder.
    const beside = readdirSync("/opt").filter((n) => n.startsWith(".corvane"));
    assert(beside.length === 0, `left in /opt: ${beside}`);
  }],

  ["removing the package leaves nothing behind", async () => {
    run("dpkg", ["--purge", "corvane"]);
    installed = false;
    // Shared folders such as /usr/share/applications stay; no file or link of ours does.
    const left = files.filter((f) => {
      try {
        return !lstatSync(f).isDirectory();
      } catch {
        return false;
      }
    });
    assert(left.length === 0, `left after removal: ${left}`);
    assert(!existsSync("/opt/corvane") && !existsSync("/usr/bin/corvane"), "the installation folder or the link is still there");
  }],
];

await runChecks({
  checks,
  async teardown() {
    if (session) await session.close();
    if (installed) run("dpkg", ["--purge", "corvane"]);
    removeHome(out);
    removeHome(home);
  },
});
