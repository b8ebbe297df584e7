import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { displayRuntime } from "./src/widgets/runtime/plugin.js";

export default defineConfig({
  // displayRuntime: the display-code frame's script, built on its own and loaded on demand.
  plugins: [react(), displayRuntime()],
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
      output: { codeSplitting: { groups: [{ name: "index", tags: ["$initial"] }] } },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["./src/test-setup.ts"],
  },
});
