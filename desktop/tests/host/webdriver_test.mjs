// The real window driven through WebKitGTK's WebDriver: the page loads from
// the private origin, the bridge answers, zoom and theme reach the page, and
// navigations away from the page origin are blocked or handed to the browser.
//
//   node webdriver_test.mjs <corvane executable>
//
// Needs DISPLAY (scripts/test.sh provides one). Every address used here is on
// loopback, so nothing leaves the machine even if a check fails.
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { assert, cmdlineOf, freePort, makeHome, removeHome, requireDisplay, runChecks, Session, sleep, waitFor } from "./webdriver_lib.mjs";

const [exe] = requireDisplay("node webdriver_test.mjs <corvane executable>");
const { home, env } = makeHome("corvane-webdriver-");
const openLog = join(home, "opened.log");
writeFileSync(openLog, "");
env.CORVANE_OPEN_EXTERNAL_LOG = openLog;

let session;
// A loopback port with nothing behind it: a navigation that slipped through
// would fail there instead of going anywhere.
let dead;
// A loopback listener that records every request: display code that got a
// request out would show up here.
let sink;
let sinkPort;
const sunk = [];
const wd = (...a) => session.wd(...a);
const s = (path) => session.s(path);
const run = (...a) => session.run(...a);
const runAsync = (...a) => session.runAsync(...a);
const call = (...a) => session.call(...a);
const currentUrl = () => wd("GET", s("/url"));
const onPage = (u) => u.startsWith("corvane://localhost/");
// The page's router may change the address on its own (no connection leads
// to "/connect"), so "the window stayed" means the same document is still
// there: a mark set on it survives.
const markDocument = () => run(`window.__stay = 1`);
const sameDocument = async () => {
  const [mark, url] = [await run(`return window.__stay === 1`), await currentUrl()];
  return mark && onPage(url) ? true : url;
};
const opened = () => readFileSync(openLog, "utf8").split("\n").filter(Boolean);

async function addLink(id, href, target) {
  await run(
    `const [id, href, target] = arguments;
     document.getElementById(id)?.remove();
     const a = document.createElement("a");
     a.id = id; a.href = href; a.textContent = id;
     if (target) a.target = target;
     a.style.cssText = "position:fixed;left:40px;top:" + (80 + document.querySelectorAll("a[id^=t-]").length * 40) + "px;font-size:20px;z-index:99";
     document.body.appendChild(a);`,
    id,
    href,
    target ?? "",
  );
  const el = await wd("POST", s("/element"), { using: "css selector", value: `#${id}` });
  return Object.values(el)[0];
}

const checks = [
  ["the page loads from the private origin", async () => {
    await waitFor("the page", async () => onPage(await currentUrl()));
    await waitFor("the document", () => run(`return document.readyState === "complete"`));
    const root = await run(`return !!document.getElementById("root")`);
    assert(root, "index.html has no #root");
    await markDocument();
  }],

  ["the page tree answers fetches with its serving rules", async () => {
    const r = await runAsync(
      `const done = arguments[0];
       Promise.all(["/connect", "/missing.js", "/assets%2f..%2findex.html"].map((p) => fetch(p).then(async (res) =>
         [res.status, res.headers.get("content-type"), (await res.text()).includes('id="root"')])))
         .then(done, (e) => done(String(e)));`,
    );
    assert(JSON.stringify(r[0]) === JSON.stringify([200, "text/html; charset=utf-8", true]), `/connect: ${JSON.stringify(r[0])}`);
    assert(r[1][0] === 404, `/missing.js: ${JSON.stringify(r[1])}`);
    assert(r[2][0] === 404, `traversal: ${JSON.stringify(r[2])}`);
  }],

  ["Client.Update answers the five members in order", async () => {
    const r = await call("Client.Update", "status");
    assert(r.ok, `rejected: ${r.error}`);
    const keys = r.keys;
    assert(JSON.stringify(keys) === JSON.stringify(["phase", "version", "notes", "received", "total"]), `keys ${keys}`);
    assert(typeof r.value.received === "number" && typeof r.value.total === "number", JSON.stringify(r.value));
  }],

  ["bad calls reject and unknown names reject", async () => {
    for (const [name, args] of [
      ["Client.SetZoom", [110.5]],
      ["Client.SetZoom", ["110"]],
      ["Client.SetDark", []],
      ["Client.Nope", []],
      ["SetDark", [true]],
    ]) {
      const r = await call(name, ...args);
      assert(!r.ok, `${name}(${JSON.stringify(args)}) resolved with ${JSON.stringify(r.value)}`);
    }
  }],

  ["the host handlers are out of reach of page scripts and frames", async () => {
    const r = await runAsync(
      `const done = arguments[0];
       const f = document.createElement("iframe");
       f.setAttribute("sandbox", "allow-scripts");
       f.srcdoc = "<script>parent.postMessage(String(typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvane)), '*')<\\/script>";
       addEventListener("message", (e) => { f.remove(); done([typeof window.webkit?.messageHandlers?.corvane, e.data]); }, { once: true });
       document.body.appendChild(f);`,
    );
    assert(JSON.stringify(r) === JSON.stringify(["undefined", "undefined"]), JSON.stringify(r));
    const stayed = await sameDocument();
    assert(stayed === true, `a frame document moved the window to ${stayed}`);
  }],

  ["title-bar insets are published on the root element", async () => {
    const v = await run(
      `const st = getComputedStyle(document.documentElement);
       return ["--titlebar-left-inset", "--titlebar-right-inset", "--titlebar-buttons-bottom"].map((n) => st.getPropertyValue(n).trim());`,
    );
    assert(JSON.stringify(v) === JSON.stringify(["0px", "138px", "46px"]), JSON.stringify(v));
  }],

  ["Client.SetZoom zooms the calling page from 80 to 150 and ignores the rest", async () => {
    const width = () => run(`return window.innerWidth`);
    const w100 = await width();
    for (const [percent, factor] of [[150, 1.5], [79, 1.5], [151, 1.5], [80, 0.8], [100, 1]]) {
      const r = await call("Client.SetZoom", percent);
      assert(r.ok && r.value === null, `SetZoom(${percent}): ${JSON.stringify(r)}`);
      const want = Math.round(w100 / factor);
      await waitFor(`innerWidth ${want} after SetZoom(${percent})`, async () => Math.abs((await width()) - want) <= 2);
    }
    await call("Client.SetZoom", 110);
    const inset = await waitFor("the right inset at 110%", async () => {
      const v = await run(`return getComputedStyle(document.documentElement).getPropertyValue("--titlebar-right-inset").trim()`);
      return v !== "138px" && v;
    });
    assert(inset === "125.45px", `right inset at 110% is ${inset}`);
    await call("Client.SetZoom", 100);
  }],

  ["Client.SetDark drives the page's colour scheme", async () => {
    const dark = () => run(`return matchMedia("(prefers-color-scheme: dark)").matches`);
    for (const value of [true, true, false]) {
      const r = await call("Client.SetDark", value);
      assert(r.ok && r.value === null, JSON.stringify(r));
      await waitFor(`prefers-color-scheme dark=${value}`, async () => (await dark()) === value);
    }
  }],

  ["a script-started navigation away is blocked and opens nothing", async () => {
    await run(`location.href = arguments[0]`, `https://127.0.0.1:${dead}/scripted`);
    await sleep(1500);
    const stayed = await sameDocument();
    assert(stayed === true, `window moved to ${stayed}`);
    assert(opened().length === 0, `opened ${opened()}`);
  }],

  ["a display-code frame that navigates itself to an outside address is held back", async () => {
    // Built as the page builds its display-code frames: opaque origin,
    // scripts only, the frame's own policy, no referrer.
    const r = await runAsync(
      `const [target, done] = arguments;
       const policy = "default-src 'none'; script-src 'unsafe-inline' 'unsafe-eval'; style-src 'unsafe-inline'; connect-src 'none'; form-action 'none'; base-uri 'none'; frame-src 'none'; worker-src 'none'";
       const f = document.createElement("iframe");
       f.id = "t-display-code";
       f.setAttribute("sandbox", "allow-scripts");
       f.setAttribute("referrerpolicy", "no-referrer");
       f.srcdoc = '<meta http-equiv="Content-Security-Policy" content="' + policy + '">' +
         "<script>parent.postMessage('ran', '*'); location.href = " + JSON.stringify(target) + ";<\/script>";
       addEventListener("message", (e) => e.source === f.contentWindow && done(e.data), { once: true });
       document.body.appendChild(f);`,
      `http://127.0.0.1:${sinkPort}/display-code?leak=1`,
    );
    assert(r === "ran", `the frame's code did not run: ${JSON.stringify(r)}`);
    await sleep(1500);
    assert(sunk.length === 0, `the frame reached ${sunk}`);
    assert(opened().length === 0, `opened ${opened()}`);
    const stayed = await sameDocument();
    assert(stayed === true, `window moved to ${stayed}`);
    await run(`document.getElementById("t-display-code")?.remove()`);
  }],

  ["a clicked web link opens the browser and the window stays", async () => {
    const link = await addLink("t-https", `https://127.0.0.1:${dead}/clicked`);
    await wd("POST", s(`/element/${link}/click`), {});
    await waitFor("the browser hand-off", async () => opened().includes(`https://127.0.0.1:${dead}/clicked`));
    const stayed = await sameDocument();
    assert(stayed === true, `window moved to ${stayed}`);
  }],

  ["a clicked mail link and http to localhost stay blocked; only http(s) reach the browser", async () => {
    const mail = await addLink("t-mail", "mailto:ops@example.invalid");
    await wd("POST", s(`/element/${mail}/click`), {});
    const local = await addLink("t-local", `http://localhost:${dead}/x`);
    await wd("POST", s(`/element/${local}/click`), {});
    await waitFor("the http hand-off", async () => opened().includes(`http://localhost:${dead}/x`));
    assert(!opened().some((u) => u.startsWith("mailto:")), `opened ${opened()}`);
    const stayed = await sameDocument();
    assert(stayed === true, `window moved to ${stayed}`);
  }],

  ["a link that asks for a new window goes to the browser, no window opens", async () => {
    const link = await addLink("t-blank", `https://127.0.0.1:${dead}/new-window`, "_blank");
    await wd("POST", s(`/element/${link}/click`), {});
    await waitFor("the new-window hand-off", async () => opened().includes(`https://127.0.0.1:${dead}/new-window`));
    const handles = await wd("GET", s("/window/handles"));
    assert(handles.length === 1, `${handles.length} windows`);
  }],

  ["a first start paints the connect screen from the document; React's own takes its exact place", async () => {
    const page = "#root > .cv-connect-page";
    await waitFor("React's connect screen", () => run(`return !!document.querySelector(arguments[0] + ":not([inert]) form.cv-cf")`, page));
    assert((await run(`return document.querySelectorAll(".cv-connect-page").length`)) === 1, "a drawn copy was left behind");
    const code = Object.values(await wd("POST", s("/element"), { using: "css selector", value: ".cv-cf textarea" }))[0];
    await wd("POST", s(`/element/${code}/value`), { text: "cv1:typed" });
    await waitFor("the typed code", async () => (await run(`return document.querySelector(".cv-cf textarea").value`)) === "cv1:typed");
    await wd("POST", s(`/element/${code}/clear`), {});
    // Every element's box in document order; inside the chart, which draws only once measured,
    // the chart's own box.
    const boxes = `const [sel, done] = arguments;
      document.fonts.ready.then(() => {
        const out = [];
        const walk = (el) => {
          const r = el.getBoundingClientRect();
          const chart = el.classList.contains("cv-tc");
          out.push(el.tagName.toLowerCase() + "." + (chart ? "cv-tc" : el.getAttribute("class") || "") + " " + [r.x, r.y, r.width, r.height].join(","));
          if (!chart) for (const c of el.children) if (c.tagName !== "STYLE") walk(c);
        };
        walk(document.querySelector(sel));
        done(out);
      });`;
    const reacts = await runAsync(boxes, page);
    await session.screenshot("window-connect-react.png");
    // The same document without its script: what the window paints before any script runs.
    try {
      await runAsync(
        `const done = arguments[0];
         fetch("/").then((r) => r.text()).then((html) => {
           document.open();
           document.write(html.replace(/<script type="module"[^>]*><\\/script>/, ""));
           document.close();
           done(true);
         }, (e) => done(String(e)));`,
      );
      await waitFor("the drawn copy", () => run(`return !!document.querySelector(arguments[0] + "[inert]")`, page));
      const drawn = await runAsync(boxes, page);
      await session.screenshot("window-connect-drawn.png");
      const moved = drawn.filter((b, i) => b !== reacts[i]);
      assert(drawn.length === reacts.length && moved.length === 0, `drawn copy differs: ${moved.slice(0, 5).join(" | ")}`);
    } finally {
      await wd("POST", s("/refresh"), {});
      await waitFor("the page again", () => run(`return !!document.querySelector(arguments[0] + ":not([inert])")`, page));
    }
  }],

  ["without a GPU render node the web process starts without WebKit's GPU renderer probe", async () => {
    // With a render node the window composites on the GPU and the probe is WebKit's to make.
    if (existsSync("/dev/dri") && readdirSync("/dev/dri").some((n) => n.startsWith("renderD"))) return;
    const web = session.programs().filter((pid) => (cmdlineOf(pid)?.[0] ?? "").endsWith("WebKitWebProcess"));
    assert(web.length > 0, "no web process found");
    for (const pid of web) {
      const environ = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
      assert(environ.includes("WEBKIT_DISABLE_DMABUF_RENDERER=1"), `web process ${pid} started with the probe on`);
    }
  }],
  ["navigations inside the page origin and reloads stay in the window", async () => {
    const loaded = () => run(`return document.readyState === "complete" && !!window.corvane && window.__stay !== 1`);
    await run(`location.href = "/settings?from=test"`);
    await waitFor("a new document from the page origin", loaded);
    assert(onPage(await currentUrl()), `left the page origin: ${await currentUrl()}`);
    await markDocument();
    await wd("POST", s("/refresh"), {});
    await waitFor("the reloaded page", loaded);
    await wd("POST", s("/back"), {});
    await waitFor("the earlier document", async () => onPage(await currentUrl()) && run(`return document.readyState === "complete"`));
    const r = await call("Client.Update", "status");
    assert(r.ok, "the bridge is gone after moving around");
  }],
];

await runChecks({
  async setup() {
    dead = await freePort();
    sink = createServer((req, res) => {
      sunk.push(req.url);
      res.end("<p>outside</p>");
    });
    await new Promise((resolve) => sink.listen(0, "127.0.0.1", resolve));
    sinkPort = sink.address().port;
    session = await Session.start({ exe, env });
  },
  checks,
  async teardown() {
    if (session) await session.close();
    sink?.close();
    removeHome(home);
  },
});
