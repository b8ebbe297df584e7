// Builds the display-code runtime (React, sucrase, the chart components) as one classic
// script and hands it to the page as the virtual module "virtual:cv-display-runtime", whose
// chunk the page loads only when a frame is first shown.
import path from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { build, type Plugin } from "vite";

const ID = "virtual:cv-display-runtime";
const RESOLVED = "\0" + ID;
const HERE = path.dirname(fileURLToPath(import.meta.url));
const ENTRY = path.join(HERE, "frame.tsx");

/** The frame's own component runtime: Preact's React layer stands in for React and ReactDOM. */
export const FRAME_ALIASES = [
  { find: /^react-dom\/client$/, replacement: "preact/compat/client" },
  { find: /^react\/jsx-(dev-)?runtime$/, replacement: "preact/compat/jsx-runtime" },
  { find: /^react(-dom)?$/, replacement: "preact/compat" },
];

type Output = { type: "chunk" | "asset"; fileName: string; code?: string; source?: string | Uint8Array };

async function buildRuntime(): Promise<{ script: string; css: string; files: string[] }> {
  const result = await build({
    configFile: false,
    root: path.resolve(HERE, "../../.."),
    logLevel: "warn",
    mode: "production",
    plugins: [react()],
    // A fraction of React's weight to parse and start in every frame; the page keeps React.
    resolve: { alias: FRAME_ALIASES },
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: {
      write: false,
      target: "es2020",
      minify: true,
      cssCodeSplit: false,
      assetsInlineLimit: 0,
      lib: { entry: ENTRY, formats: ["iife"], name: "CvDisplayRuntime", fileName: () => "runtime.js" },
    },
  });
  const outputs = (Array.isArray(result) ? result : [result]) as { output: Output[] }[];
  const files = outputs.flatMap((o) => o.output);
  const script = files.filter((f) => f.type === "chunk").map((f) => f.code ?? "").join("\n");
  const css = files
    .filter((f) => f.type === "asset" && f.fileName.endsWith(".css"))
    .map((f) => (typeof f.source === "string" ? f.source : new TextDecoder().decode(f.source)))
    .join("\n");
  return { script, css, files: files.map((f) => f.fileName) };
}

export function displayRuntime(): Plugin {
  let cached: Promise<string> | null = null;
  return {
    name: "cv-display-runtime",
    resolveId(id) {
      return id === ID ? RESOLVED : undefined;
    },
    load(id) {
      if (id !== RESOLVED) return undefined;
      cached ??= buildRuntime().then(
        ({ script, css }) => `export const script = ${JSON.stringify(script)};\nexport const css = ${JSON.stringify(css)};\n`,
      );
      return cached;
    },
    // A change to the runtime's sources rebuilds it on the next load.
    watchChange(file) {
      if (file.startsWith(HERE) || file.includes("/infrastructure/charts/")) cached = null;
    },
  };
}
