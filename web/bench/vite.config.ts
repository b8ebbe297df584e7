// Bench pages (pages/<name>.html), built apart from the product, one page per build
// (BENCH_PAGE=<name>), so that no chunk is shared between pages and a page whose feature is
// mid-change does not keep the others from building. Besides the measuring pages:
//   floor     React and ReactDOM alone, the page-weight floor
//   grafana   one time series drawn with @grafana/ui
//   frames-floor  the widget board's frames starting with nothing to draw
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { displayRuntime } from "../src/widgets/runtime/plugin.ts";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const PAGES = path.join(HERE, "pages");
const page = process.env.BENCH_PAGE ?? "";
if (!page || !existsSync(path.join(PAGES, page + ".html"))) throw new Error("BENCH_PAGE must name a page of " + PAGES);

export default defineConfig({
  root: PAGES,
  base: "./",
  logLevel: "warn",
  plugins: [react(), ...(page === "widgets" || page === "frames-floor" ? [displayRuntime()] : [])],
  // One React for the product's modules and the baselines alike.
  resolve: { dedupe: ["react", "react-dom"] },
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  build: {
    emptyOutDir: true,
    assetsInlineLimit: 0,
    target: "es2022",
    chunkSizeWarningLimit: 100_000,
    rolldownOptions: { input: { [page]: path.join(PAGES, page + ".html") } },
  },
});
