// Build step: index.html carries the connect screen as React draws it on a first start, so the
// screen paints before any script has run. The copy is kept in templates and put in place by an
// inline script only when the page would really open on it; React's first render replaces it.
import path from "node:path";
import { JSDOM } from "jsdom";
import { runnerImport, type Plugin, type Rollup } from "vite";
import { NARROW, REDUCED_MOTION } from "./media.js";

type OutputBundle = Rollup.OutputBundle;
type OutputChunk = Rollup.OutputChunk;

const ENTRY = "src/foundation/connect/drawn.tsx";
const NO_STYLES = "\0cv-no-styles";
const ROOT_DIV = '<div id="root"></div>';
// The entry's tags. Left in the head, WebKit parses the entry before the copy is placed and
// runs it before the copy's first frame (about 40 ms of that first paint); after the copy, the
// screen paints first and React follows.
const ENTRY_TAGS = /[ \t]*(?:<script type="module"[^>]*><\/script>|<link rel="modulepreload"[^>]*>)\n?/g;

// Mirrors what the page decides before its first render: no saved or active connection (the
// connection store's keys), the start address itself (no demo switch, login ticket or notice),
// no stored zoom the host would apply later, the plain browser or the desktop host. Under
// reduced motion the carousel starts paused, a look the copy does not carry.
const PLACE_SCRIPT = `(function () {
  try {
    var s = localStorage, l = location, d = document, m = window.matchMedia;
    var list = s.getItem("cv.connections"), zoom = s.getItem("cv.client.zoom");
    if (s.getItem("cv.active") !== null || (list !== null && list !== "[]")) return;
    if (zoom !== null && zoom !== "100") return;
    if ((l.pathname !== "/" && l.pathname !== "/connect") || l.search || l.hash) return;
    if (window.Capacitor || !m || m(${JSON.stringify(REDUCED_MOTION)}).matches) return;
    var page = d.getElementById("cv-drawn").content.firstElementChild.cloneNode(true);
    if (d.documentElement.getAttribute("data-theme") === "dark") {
      var dark = d.getElementById("cv-drawn-dark").content.firstElementChild.cloneNode(true);
      var light = page.querySelector(".cv-theme-btn");
      light.parentNode.replaceChild(dark, light);
    }
    if (m(${JSON.stringify(NARROW)}).matches) {
      var grid = page.querySelector(".cv-connect");
      grid.insertBefore(grid.lastElementChild, grid.firstElementChild);
    }
    // Nothing in it answers until React has drawn the real one.
    page.setAttribute("inert", "");
    page.setAttribute("aria-hidden", "true");
    d.getElementById("root").appendChild(page);
  } catch (e) {}
})();`;

// React's ids count up from render to render; compared by order of first use, two draws agree.
function sameIds(html: string): string {
  const seen = new Map<string, string>();
  return html.replace(/_r_[0-9a-z]+_/g, (id) => {
    if (!seen.has(id)) seen.set(id, `_id${seen.size}_`);
    return seen.get(id)!;
  });
}

type Variant = { dark: boolean; narrow: boolean };

/** Runs `fn` with a DOM stand-in as the global window; the globals are put back after. */
async function withDom<T>(fn: (dom: JSDOM, media: Set<string>) => Promise<T>): Promise<T> {
  const dom = new JSDOM("<!doctype html><html><head></head><body></body></html>", {
    url: "http://localhost/connect",
    pretendToBeVisual: true,
  });
  const media = new Set<string>();
  dom.window.matchMedia = ((query: string) => ({
    matches: media.has(query),
    media: query,
    onchange: null,
    addEventListener() {},
    removeEventListener() {},
    addListener() {},
    removeListener() {},
    dispatchEvent: () => false,
  })) as unknown as typeof dom.window.matchMedia;
  const g = globalThis as Record<string, unknown>;
  const saved = new Map<string, PropertyDescriptor | undefined>();
  const put = (key: string, value: unknown) => {
    if (!saved.has(key)) saved.set(key, Object.getOwnPropertyDescriptor(g, key));
    Object.defineProperty(g, key, { value, configurable: true, writable: true });
  };
  put("window", dom.window);
  put("self", dom.window);
  for (const key of Object.getOwnPropertyNames(dom.window)) {
    if (key in g || key.startsWith("_")) continue;
    put(key, (dom.window as unknown as Record<string, unknown>)[key]);
  }
  for (const key of ["document", "navigator", "localStorage", "location", "history", "matchMedia", "requestAnimationFrame", "cancelAnimationFrame"]) {
    put(key, (dom.window as unknown as Record<string, unknown>)[key]);
  }
  try {
    return await fn(dom, media);
  } finally {
    for (const [key, desc] of saved) {
      if (desc) Object.defineProperty(g, key, desc);
      else delete g[key];
    }
    dom.window.close();
  }
}

/** The connect screen's markup: the light wide copy, and the dark theme's button. */
export async function drawConnectScreen(root: string): Promise<{ page: string; darkButton: string }> {
  return withDom(async (dom, media) => {
    const { module } = await runnerImport<{ drawConnectScreen(): string }>(path.join(root, ENTRY), {
      root,
      configFile: false,
      logLevel: "error",
      // The style sheets come with the page; the markup needs none of them.
      plugins: [
        {
          name: "cv-no-styles",
          enforce: "pre",
          resolveId: (id) => (id.endsWith(".css") ? NO_STYLES : null),
          load: (id) => (id === NO_STYLES ? "export {};" : null),
        },
      ],
    });
    const doc = dom.window.document;
    const draw = ({ dark, narrow }: Variant) => {
      doc.documentElement.setAttribute("data-theme", dark ? "dark" : "light");
      media.clear();
      if (narrow) media.add(NARROW);
      const box = doc.createElement("div");
      box.innerHTML = module.drawConnectScreen();
      return box;
    };
    const light = draw({ dark: false, narrow: false });
    const button = (box: HTMLElement) => {
      const found = box.querySelector(".cv-theme-btn");
      if (!found) throw new Error("connect screen: no theme button to swap");
      return found;
    };
    // The inline script makes the other looks from this copy; each must come out as React draws it.
    const dark = draw({ dark: true, narrow: false });
    const swapped = light.cloneNode(true) as HTMLElement;
    button(swapped).replaceWith(button(dark).cloneNode(true));
    if (sameIds(swapped.innerHTML) !== sameIds(dark.innerHTML)) throw new Error("connect screen: the dark copy differs beyond its theme button");
    const narrow = draw({ dark: false, narrow: true });
    const moved = light.cloneNode(true) as HTMLElement;
    const grid = moved.querySelector(".cv-connect");
    if (!grid || !grid.lastElementChild) throw new Error("connect screen: no layout grid");
    grid.insertBefore(grid.lastElementChild, grid.firstElementChild);
    if (sameIds(moved.innerHTML) !== sameIds(narrow.innerHTML)) throw new Error("connect screen: the narrow copy differs beyond its order");
    if (light.children.length !== 1) throw new Error("connect screen: expected one top element");
    return { page: light.innerHTML, darkButton: button(dark).outerHTML };
  });
}

// Dynamic states and parts are left out of a selector when asking whether it meets the copy.
const STATES = /::?(hover|focus-visible|focus-within|focus|active|before|after|placeholder|marker|selection|-webkit-[a-z-]+|-moz-[a-z-]+)\b/g;
const GROUPS = /^@(media|supports|container|layer)\b/;

/** Index of the brace closing the block opened at `open`, strings and comments skipped. */
function blockEnd(css: string, open: number): number {
  let depth = 0;
  for (let i = open; i < css.length; i++) {
    const c = css[i];
    if (c === '"' || c === "'") {
      i = css.indexOf(c, i + 1);
      if (i < 0) break;
    } else if (c === "/" && css[i + 1] === "*") {
      i = css.indexOf("*/", i + 2) + 1;
      if (i <= 0) break;
    } else if (c === "{") depth++;
    else if (c === "}" && --depth === 0) return i;
  }
  throw new Error("connect screen: unbalanced style sheet");
}

/** Splits a selector list at its top-level commas. */
function selectors(list: string): string[] {
  const out: string[] = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < list.length; i++) {
    const c = list[i];
    if (c === "(" || c === "[") depth++;
    else if (c === ")" || c === "]") depth--;
    else if (c === "," && depth === 0) {
      out.push(list.slice(from, i));
      from = i + 1;
    }
  }
  out.push(list.slice(from));
  return out;
}

/**
 * The rules of `css` that can style an element of one of `docs`, in their own text and order: style
 * rules whose selector meets the copy (an unreadable one counts), grouping rules holding any,
 * and every other at-rule (faces, keyframes).
 */
function rulesFor(css: string, docs: Document[]): string {
  let out = "";
  let i = 0;
  while (i < css.length) {
    const open = css.indexOf("{", i);
    const semi = css.indexOf(";", i);
    if (open < 0) break;
    if (semi >= 0 && semi < open) {
      // A statement at-rule (@import, @charset, @layer a, b;).
      out += css.slice(i, semi + 1);
      i = semi + 1;
      continue;
    }
    const close = blockEnd(css, open);
    const prelude = css.slice(i, open).trim();
    const body = css.slice(open + 1, close);
    if (GROUPS.test(prelude)) {
      const inner = rulesFor(body, docs);
      if (inner) out += `${prelude}{${inner}}`;
    } else if (prelude.startsWith("@") || body.includes("{") || docs.some((doc) => meets(prelude, doc))) {
      out += `${prelude}{${body}}`;
    }
    i = close + 1;
  }
  return out;
}

function meets(list: string, doc: Document): boolean {
  return selectors(list).some((one) => {
    const selector = one.replace(STATES, "").trim() || "*";
    try {
      return doc.querySelector(selector) !== null;
    } catch {
      return true;
    }
  });
}

/**
 * The CSS the screen's chunk brings beyond the entry's (its own and its imports'), only the
 * rules that style something in the copy.
 */
function screenStyles(bundle: OutputBundle, markup: string, html: string): string {
  // The copy as each kind of start shows it: either theme, in the browser or the desktop host.
  const docs = ["", ' data-theme="dark"', ' data-client="desktop"', ' data-theme="dark" data-client="desktop"'].map(
    (attrs) => new JSDOM(`<!doctype html><html${attrs}><head></head><body>${markup}</body></html>`).window.document,
  );
  const chunks = Object.values(bundle).filter((o): o is OutputChunk => o.type === "chunk");
  const screen = chunks.find((c) => c.facadeModuleId?.endsWith("/connect/ConnectScreen.tsx"));
  if (!screen) throw new Error("connect screen: no chunk of its own");
  const css = new Set<string>();
  const seen = new Set<string>();
  const walk = (chunk: OutputChunk) => {
    if (seen.has(chunk.fileName) || chunk.isEntry) return;
    seen.add(chunk.fileName);
    for (const file of chunk.viteMetadata?.importedCss ?? []) css.add(file);
    for (const name of chunk.imports) {
      const next = bundle[name];
      if (next?.type === "chunk") walk(next);
    }
  };
  walk(screen);
  return [...css]
    .filter((file) => !html.includes(`/${file}"`))
    .map((file) => {
      const asset = bundle[file];
      if (asset?.type !== "asset") throw new Error(`connect screen: no style sheet ${file}`);
      return String(asset.source);
    })
    .map((text) => rulesFor(text, docs))
    .join("");
}

export function drawnConnectScreen(): Plugin {
  let root = process.cwd();
  return {
    name: "cv-drawn-connect-screen",
    apply: "build",
    enforce: "post",
    configResolved(config) {
      root = config.root;
    },
    async transformIndexHtml(html, ctx) {
      if (!html.includes(ROOT_DIV)) throw new Error("index.html: no root element for the connect screen");
      const { page, darkButton } = await drawConnectScreen(root);
      // The screen's own style sheets load with its chunk; the copy brings them along inline, and
      // they leave with it once the chunk's are in.
      const styles = screenStyles(ctx.bundle ?? {}, page + darkButton, html);
      const drawn = page.replace(/^(<[^>]*>)/, (open) => `${open}<style>${styles}</style>`);
      const entry = (html.match(ENTRY_TAGS) ?? []).map((tag) => tag.trim());
      if (!entry.some((tag) => tag.startsWith("<script"))) throw new Error("index.html: no entry script to place after the connect screen");
      return html.replace(ENTRY_TAGS, "").replace(
        ROOT_DIV,
        `${ROOT_DIV}\n    <template id="cv-drawn">${drawn}</template>` +
          `<template id="cv-drawn-dark">${darkButton}</template>\n    <script>${PLACE_SCRIPT}</script>\n    ${entry.join("\n    ")}`,
      );
    },
  };
}
