import { defineConfig } from "vitest/config";

// Browser tests: Node side drives headless Chromium against the built page.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.test.ts"],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Conditions are polled: a busy machine may need seconds, not the one-second default.
    expect: { poll: { timeout: 15_000, interval: 50 } },
  },
});
