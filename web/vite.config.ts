import { configDefaults, defineConfig } from "vitest/config";
import type { Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { displayRuntime, FRAME_ALIASES } from "./src/widgets/runtime/plugin.js";

// Code that runs inside the display-code frame is tested with the frame's component runtime.
const FRAME_TESTS = "src/widgets/runtime/run.test.tsx";

// The bundler's small runtime chunk is imported by the entry anyway; keep it as a preload so
// index.html carries a single module script.
const oneEntryScript = (): Plugin => ({
  name: "cv-one-entry-script",
  enforce: "post",
  transformIndexHtml(html) {
    return html.replace(
      /<script type="module" crossorigin src="(\/assets\/rolldown-runtime-[^"]+)"><\/script>/,
      '<link rel="modulepreload" crossorigin href="$1">',
    );
  },
});

export default defineConfig({
  // displayRuntime: the display-code frame's script, built on its own and loaded on demand.
  plugins: [react(), displayRuntime(), oneEntryScript()],
  base: "/",
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
    // Fonts must ship as files of the tree, never inlined or fetched.
    assetsInlineLimit: 0,
    target: "es2022",
    // Everything loaded at start stays in the entry chunk, so index.html carries one
    // module script and one style sheet; lazy screens still get chunks of their own.
    rolldownOptions: {
      output: {
        codeSplitting: { groups: [{ name: "index", tags: ["$initial"] }] },
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["./src/test-setup.ts"],
    // Generous: component tests run many at once, and CI may have only two cores.
    testTimeout: 30_000,
    projects: [
      { extends: true, test: { name: "page", exclude: [...configDefaults.exclude, FRAME_TESTS] } },
      {
        plugins: [react(), displayRuntime()],
        resolve: { alias: FRAME_ALIASES },
        test: { name: "frame", environment: "jsdom", include: [FRAME_TESTS], setupFiles: ["./src/test-setup.ts"], testTimeout: 30_000 },
      },
    ],
  },
});
