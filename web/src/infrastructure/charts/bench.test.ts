import { createElement } from "react";
import { renderToString } from "react-dom/server";
import { expect, test } from "vitest";
import { benchReactBaseline, benchSeries, benchTimeChart } from "./bench";
import { TimeChart } from "../../foundation/display/charts/TimeChart";

// Only checks that the hook runs and draws; timing belongs to the benchmark run.
test("the benchmark hook renders the full chart at a fixed width", () => {
  const html = renderToString(createElement(TimeChart, { series: benchSeries(50), width: 960 }));
  expect(html.match(/<path /g)).toHaveLength(6);
  expect(benchTimeChart(benchSeries(50))).toBeGreaterThan(0);
  expect(benchReactBaseline(benchSeries(50))).toBeGreaterThan(0);
});
