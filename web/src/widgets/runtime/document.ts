// The inline document of the display-code frame and the page-side rules around it.

export const FRAME_CSP =
  "default-src 'none'; script-src 'unsafe-inline' 'unsafe-eval'; style-src 'unsafe-inline'; connect-src 'none'; form-action 'none'; base-uri 'none'; frame-src 'none'; worker-src 'none'";

export const WIDGET_TITLE = "自定义组件";
export const PAGE_TITLE = "自定义看板";

export const MIN_HEIGHT = 36;
export const WIDGET_MAX_HEIGHT = 1200;
export const PAGE_MAX_HEIGHT = 50_000;
export const INITIAL_REPORTED_HEIGHT = 120;
export const RESULT_LIMIT = 300;

export type ThemeSnapshot = {
  scheme: "dark" | "light";
  panel: string;
  panel3: string;
  bg: string;
  line: string;
  text2: string;
  text: string;
  muted: string;
  accent: string;
  ok: string;
  warn: string;
  down: string;
  series: string[];
};

/** Theme field → the style variable it is set as inside the frame. */
export const THEME_VARIABLES: [Exclude<keyof ThemeSnapshot, "scheme" | "series">, string][] = [
  ["panel", "--panel"],
  ["panel3", "--panel-3"],
  ["bg", "--bg"],
  ["line", "--line"],
  ["text2", "--text-2"],
  ["text", "--text"],
  ["muted", "--muted"],
  ["accent", "--accent"],
  ["ok", "--ok"],
  ["warn", "--warn"],
  ["down", "--down"],
];

/** The snapshot from a style lookup (the page's computed root style). */
export function themeFrom(scheme: string | null | undefined, read: (name: string) => string): ThemeSnapshot {
  const theme = { scheme: scheme === "dark" ? "dark" : "light" } as ThemeSnapshot;
  for (const [field, name] of THEME_VARIABLES) theme[field] = read(name).trim();
  theme.series = Array.from({ length: 8 }, (_, i) => read(`--s${i + 1}`).trim());
  return theme;
}

/** Style variables of a snapshot, as set on the frame's root. */
export function themeVariables(theme: ThemeSnapshot): [string, string][] {
  const out: [string, string][] = THEME_VARIABLES.map(([field, name]) => [name, String(theme[field] ?? "")]);
  (theme.series ?? []).slice(0, 8).forEach((c, i) => out.push([`--s${i + 1}`, String(c ?? "")]));
  return out;
}

export type FramePayload = {
  /** The prepared code (translate.ts), or "" when it did not compile. */
  js: string;
  /** Why the code did not compile; empty when it did. */
  failure: string;
  page: boolean;
  data: unknown;
  theme: ThemeSnapshot;
  title: string;
  unit: string;
  height: number | null;
  /** Runs the code without its time guards; only for measuring what they cost. */
  unguarded?: boolean;
};

/** JSON for the payload element; no "<" survives, so nothing inside can close the element. */
export function payloadText(payload: FramePayload): string {
  return JSON.stringify(payload).replace(/</g, "\\u003c");
}

/** A script body that cannot end its own element early. */
export function inlineScript(source: string): string {
  return source.replace(/<\/(script)/gi, "<\\/$1");
}

// Style text goes inside <style>; the sheet is ours, but keep it from closing the element too.
const inlineStyle = (css: string) => css.replace(/<\/style/gi, "<\\/style");

/** The frame's own small style sheet; chart classes come with the runtime's sheet. */
export function baseStyle(scheme: "dark" | "light"): string {
  return [
    `:root{color-scheme:${scheme};--line-2:var(--line);--faint:var(--muted);--panel-2:var(--panel-3);--radius:12px;--radius-sm:6px;`,
    `--font-mono:ui-monospace,SFMono-Regular,Menlo,Consolas,"Liberation Mono",monospace;`,
    `--shadow:0 6px 22px color-mix(in srgb,var(--text) 14%,transparent)}`,
    `html,body{background:transparent}`,
    `*,*::before,*::after{box-sizing:border-box}`,
    `body{margin:0;font:14px/1.45 system-ui,-apple-system,"Segoe UI","Noto Sans CJK SC","PingFang SC","Microsoft YaHei",sans-serif;overflow-wrap:anywhere}`,
    `.rows{display:flex;flex-direction:column;gap:6px}`,
    `.row{display:flex;align-items:center;justify-content:space-between;gap:10px;min-width:0}`,
    `.muted{color:var(--muted)}`,
    `.mono{font-family:var(--font-mono)}`,
    `.error{padding:10px 12px;border:1px solid color-mix(in srgb,var(--down) 45%,transparent);border-radius:var(--radius-sm);`,
    `background:color-mix(in srgb,var(--down) 9%,transparent);color:var(--down);font-size:13px;white-space:pre-wrap}`,
  ].join("");
}

// Every frame carries the same runtime: escape it once, not once per frame.
let escaped = { source: "", script: "" };
function runtimeScript(source: string): string {
  if (escaped.source !== source) escaped = { source, script: inlineScript(source) };
  return escaped.script;
}

/** The complete inline document: language, policy, style, root, payload and the runtime script. */
export function frameDocument(payload: FramePayload, runtime: { script: string; css: string }): string {
  return (
    `<!doctype html><html lang="zh-CN"><head><meta charset="utf-8">` +
    `<meta http-equiv="Content-Security-Policy" content="${FRAME_CSP}">` +
    `<style>${inlineStyle(baseStyle(payload.theme.scheme) + runtime.css)}</style>` +
    `</head><body><div id="root"></div>` +
    // The payload ends its line (it holds no line breaks of its own), so the runtime script
    // starts at the same place in every frame's document: engines reuse its compiled code only then.
    `<script type="application/json" id="payload">${payloadText(payload)}\n</script>` +
    `<script>${runtimeScript(runtime.script)}</script>` +
    `</body></html>`
  );
}

/** Shown height: at least 36 px, at least what was asked and what the frame reported, capped by mode. */
export function frameHeight(reported: number, requested: number | null | undefined, page: boolean): number {
  const asked = typeof requested === "number" && Number.isFinite(requested) ? requested : 0;
  return Math.min(page ? PAGE_MAX_HEIGHT : WIDGET_MAX_HEIGHT, Math.max(MIN_HEIGHT, reported, asked));
}

export type FrameMessage =
  | { type: "widget-result"; error: string }
  | { type: "widget-height"; height: number }
  | { type: "board-ready"; port: MessagePort };

/**
 * What a message from the frame means, or null when it does not count: it must come from this
 * frame's window with the opaque origin "null" and have a known shape.
 */
export function readFrameMessage(
  event: { source: unknown; origin: string; data: unknown; ports?: readonly MessagePort[] },
  frameWindow: unknown,
  page: boolean,
): FrameMessage | null {
  if (!frameWindow || event.source !== frameWindow || event.origin !== "null") return null;
  const d = event.data as Record<string, unknown> | null;
  if (!d || typeof d !== "object") return null;
  if (d.type === "widget-result" && typeof d.error === "string") return { type: "widget-result", error: d.error.slice(0, RESULT_LIMIT) };
  if (d.type === "widget-height" && typeof d.height === "number" && Number.isFinite(d.height)) return { type: "widget-height", height: d.height };
  if (page && d.type === "board-ready" && event.ports && event.ports[0]) return { type: "board-ready", port: event.ports[0] };
  return null;
}
