import { expect, test } from "vitest";
import { benchFlowLayout, benchPanZoom, benchReactBaseline, benchSheet, benchWallLayout, generatedGraph } from "./bench";

// Only checks that the hooks run on the full-size graph; timing belongs to the benchmark run.
test("the benchmark hooks lay out 500 resources with 800 links and pan and zoom over them", () => {
  const g = generatedGraph();
  expect(g.nodes.size).toBe(500);
  expect(g.edges).toHaveLength(800);
  for (const run of [benchFlowLayout, benchWallLayout, benchPanZoom]) expect(run()).toBeGreaterThanOrEqual(0);
  expect(benchSheet(40, 60)).toBeGreaterThan(0);
  expect(benchReactBaseline(40, 60)).toBeGreaterThan(0);
});
