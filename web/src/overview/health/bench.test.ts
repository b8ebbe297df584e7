import { describe, expect, test } from "vitest";
import { benchHealthBaseline, benchHealthWall } from "./bench";

// The hooks must run where the benchmarks will call them; their timings are not checked here.
describe("benchmark hooks", () => {
  test("the wall and its baseline draw and report elapsed milliseconds", async () => {
    const wall = await benchHealthWall();
    const base = await benchHealthBaseline(50);
    expect(Number.isFinite(wall) && wall > 0).toBe(true);
    expect(Number.isFinite(base) && base > 0).toBe(true);
    // Each run cleans up after itself.
    expect(document.body.children.length).toBe(0);
  });
});
