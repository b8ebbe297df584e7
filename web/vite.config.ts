import { configDefaults, defineConfig } from "vitest/config";
import type { Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { displayRuntime, FRAME_ALIASES } from "./src/widgets/runtime/plugin.js";
import { drawnConnectScreen } from "./src/foundation/connect/draw.js";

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

// The Latin faces of the first screen's text come with the document: found only at the first
// layout, they arrived after it and laid the whole screen out a second time.
const FIRST_FONTS = /^assets\/ibm-plex-(sans|mono)-latin-\d00-normal-[^/]+\.woff2$/;
const preloadFonts = (): Plugin => ({
  name: "cv-preload-fonts",
  enforce: "post",
  transformIndexHtml(_html, ctx) {
    return Object.keys(ctx.bundle ?? {})
      .filter((file) => FIRST_FONTS.test(file))
      .sort()
      .map((file) => ({
        tag: "link",
        attrs: { rel: "preload", as: "font", type: "font/woff2", crossorigin: "", href: "/" + file },
        injectTo: "head" as const,
      }));
  },
});

export default defineConfig({
  // displayRuntime: the display-code frame's script, built on its own and loaded on demand.
  plugins: [react(), displayRuntime(), oneEntryScript(), preloadFonts(), drawnConnectScreen()],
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
