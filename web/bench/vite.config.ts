// Bench pages, built apart from the product. BENCH_PAGES picks the set:
//   lab     the measuring pages (charts, demo, map, widgets, stream reader), one build
//   floor   React and ReactDOM alone, the page-weight floor, a build of its own
//   grafana one time series drawn with @grafana/ui, a build of its own
// Each weight page is built alone so that no chunk is shared with another page.
import path from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { displayRuntime } from "../src/widgets/runtime/plugin.ts";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const PAGES = path.join(HERE, "pages");
const SETS: Record<string, string[]> = {
  lab: ["chart", "demo", "demo-base", "map", "widgets", "frames-base", "reader"],
  floor: ["floor"],
  grafana: ["grafana"],
};
const set = process.env.BENCH_PAGES ?? "lab";
if (!SETS[set]) throw new Error("BENCH_PAGES must be one of " + Object.keys(SETS).join(", "));

export default defineConfig({
  root: PAGES,
  base: "./",
  logLevel: "warn",
  plugins: [react(), displayRuntime()],
  // One React for the product's modules and the baselines alike.
  resolve: { dedupe: ["react", "react-dom"] },
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  build: {
    emptyOutDir: true,
    assetsInlineLimit: 0,
    target: "es2022",
    chunkSizeWarningLimit: 100_000,
    rolldownOptions: { input: Object.fromEntries(SETS[set].map((p) => [p, path.join(PAGES, p + ".html")])) },
  },
});
