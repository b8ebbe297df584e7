// Zoom keys and the theme button in the real window: the keys reach the
// page's own handler, which zooms the web view through the host and keeps
// "cv.client.zoom"; the theme button switches the window's colour scheme
// through the host, and a stored zoom or theme is applied again at start.
//
//   node zoom_theme_test.mjs <corvane executable>
import { assert, CTRL, makeHome, removeHome, requireDisplay, runChecks, Session, waitFor } from "./webdriver_lib.mjs";

const [exe] = requireDisplay("node zoom_theme_test.mjs <corvane executable>");
const { home, env } = makeHome("corvane-zoom-theme-");
let session;
let w100 = 0;

const width = () => session.run(`return window.innerWidth`);
const storedZoom = () => session.run(`return localStorage.getItem("cv.client.zoom")`);
const page = () =>
  session.run(`return {
    theme: document.documentElement.getAttribute("data-theme"),
    stored: localStorage.getItem("cv.theme"),
    dark: matchMedia("(prefers-color-scheme: dark)").matches,
    colour: document.querySelector('meta[name="theme-color"]')?.content ?? null,
  }`);

// The web view is zoomed (not the page by style) when the layout viewport
// shrinks by the factor and no style zoom is set on the root element.
async function expectZoom(percent, what) {
  const want = Math.round(w100 / (percent / 100));
  await waitFor(`innerWidth ${want} (${percent}%) after ${what}`, async () => Math.abs((await width()) - want) <= 2);
  await waitFor(`"cv.client.zoom" = ${percent} after ${what}`, async () => (await storedZoom()) === String(percent));
  const styled = await session.run(`return document.documentElement.style.zoom || ""`);
  assert(styled === "", `the page zoomed itself by style (${styled}) instead of the window`);
}

async function reload() {
  await session.run(`window.__old = 1`);
  await session.wd("POST", session.s("/refresh"), {});
  await waitFor("the reloaded page", () => session.run(`return document.readyState === "complete" && window.__old !== 1`), 20_000);
  await session.waitForElement("the theme button after reload", ".cv-connect-themebar button");
}

async function pressThemeButton(label) {
  const button = await session.waitForElement(`the theme button "${label}"`, `.cv-connect-themebar button[aria-label="${label}"]`);
  await session.click(button);
}

const checks = [
  ["the connect screen opens at 100% in the light theme", async () => {
    await session.pageReady();
    await session.waitForElement("the connect screen's theme button", ".cv-connect-themebar button", "", 20_000);
    w100 = await width();
    await expectZoom(100, "start");
    const p = await page();
    assert(p.theme !== "dark" && !p.dark, `not light at start: ${JSON.stringify(p)}`);
  }],

  ["Ctrl with +, = and - step the window zoom; Ctrl 0 returns to 100", async () => {
    // Focus the document so that keys go to the page, not to a field.
    await session.click(await session.waitForElement("the heading", "h1"));
    await session.keys([CTRL, "+"]);
    await expectZoom(110, "Ctrl +");
    await session.screenshot("window-zoom-110.png");
    await session.keys([CTRL, "="]);
    await expectZoom(120, "Ctrl =");
    await session.keys([CTRL, "-"]);
    await expectZoom(110, "Ctrl -");
    await session.keys([CTRL, "0"]);
    await expectZoom(100, "Ctrl 0");
  }],

  ["a zoom key typed into a field still zooms and leaves the field alone", async () => {
    await session.click(await session.waitForElement("the address tab", '[role="tab"]', "地址 + 密钥"));
    const field = await session.waitForElement("the address field", 'input[type="url"]');
    await session.click(field);
    await session.keys([CTRL, "+"]);
    await expectZoom(110, "Ctrl + in a field");
    const value = await session.run(`return document.querySelector('input[type="url"]').value`);
    assert(value === "", `the field received "${value}"`);
    await session.keys([CTRL, "0"]);
    await expectZoom(100, "Ctrl 0 in a field");
  }],

  ["a stored zoom is applied to the window at start", async () => {
    await session.run(`localStorage.setItem("cv.client.zoom", "130")`);
    await reload();
    await expectZoom(130, "a reload with 130 stored");
    await session.keys([CTRL, "0"]);
    await expectZoom(100, "Ctrl 0 after the reload");
  }],

  ["the theme button switches the window between dark and light", async () => {
    await pressThemeButton("切换到深色模式");
    await waitFor("the dark window theme", async () => {
      const p = await page();
      return p.theme === "dark" && p.stored === "dark" && p.dark && p.colour === "#0a0a0a" && p;
    });
    await session.screenshot("window-theme-dark.png");
    await pressThemeButton("切换到亮色模式");
    await waitFor("the light window theme", async () => {
      const p = await page();
      return p.theme === "light" && p.stored === "light" && !p.dark && p.colour === "#f8f9fa" && p;
    });
  }],

  ["a stored dark theme reaches the window at start", async () => {
    // The window is light now; only the page's start-up sync can make it dark.
    await session.run(`localStorage.setItem("cv.theme", "dark")`);
    await reload();
    await waitFor("the dark window theme after reload", async () => {
      const p = await page();
      return p.theme === "dark" && p.dark && p;
    });
    await session.screenshot("window-theme-dark-restored.png");
    await pressThemeButton("切换到亮色模式");
    await waitFor("the light window theme", async () => !(await page()).dark);
  }],
];

await runChecks({
  async setup() {
    session = await Session.start({ exe, env });
  },
  checks,
  async teardown() {
    if (session) await session.close();
    removeHome(home);
  },
});
