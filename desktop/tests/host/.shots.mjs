// ad-hoc: window screenshots of the main screens on the demo data
import { makeHome, Session, sleep, waitFor } from "./webdriver_lib.mjs";
const [exe, out] = process.argv.slice(2);
const { env } = makeHome("corvane-shots-");
const session = await Session.start({ exe, env });
await session.pageReady();
const run = (s, ...a) => session.run(s, ...a);
const open = (p) => run(`location.assign(arguments[0])`, "corvane://localhost" + p);
await open("/?demo");
await waitFor("demo", () => run(`return !!localStorage.getItem("cv.active")`), 20000);
const { writeFileSync } = await import("node:fs");
for (const theme of ["light", "dark"]) {
  await run(`localStorage.setItem("cv.theme", arguments[0])`, theme);
  for (const [w, h] of [[1360, 880], [800, 600]]) {
    await session.wd("POST", session.s("/window/rect"), { width: w, height: h });
    for (const p of (process.env.SHOT_PATHS || "/,/health,/alerts,/servers,/projects,/agent,/settings,/connect").split(",")) {
      await open(p);
      await sleep(2500);
      const { execFileSync } = await import("node:child_process"); const png = execFileSync("import", ["-window", "root", "png:-"]).toString("base64");
      writeFileSync(`${out}/${theme}-${w}${p.replace(/\//g, "_") || "_"}.png`, Buffer.from(png, "base64"));
    }
  }
}
await session.close();
process.exit(0);
