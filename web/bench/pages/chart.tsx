// The time chart against uPlot and a plain SVG polyline: 8 series × 400 points at 960 px.
// ?lib=ours|uplot|svg; window.benchChart() returns { first, hover } in ms.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import uPlot from "uplot";
import "uplot/dist/uPlot.min.css";
import { TimeChart } from "../../src/infrastructure/charts";
import type { ChartSeries } from "../../src/infrastructure/charts";
import { frame, median, nextChange, now, renderCost, settle } from "./measure";

const WIDTH = 960;
const HEIGHT = 190;
const COLORS = ["#2f6fdf", "#e0662b", "#2a9d5c", "#b04bc7", "#c9a227", "#20a4b5", "#d64563", "#6b7a8f"];
const START = 1_700_000_000;

const series: ChartSeries[] = Array.from({ length: 8 }, (_, r) => ({
  label: "s" + r,
  points: Array.from({ length: 400 }, (_, i) => ({
    t: START + i * 60,
    v: 100 + 40 * r + 30 * Math.sin(i / 25 + r) + 10 * Math.cos(i / 7 + r * 2),
  })),
}));

type Drawn = { target: Element; watch: Element; move(x: number, y: number): void };

function drawOurs(host: HTMLElement): Drawn {
  const root = createRoot(host);
  flushSync(() => root.render(<TimeChart series={series} kind="line" width={WIDTH} height={HEIGHT} />));
  // Moves go to the plot's listener, at places over the drawn chart (the plot box spans the page).
  const plot = host.querySelector(".cv-tc-plot")!;
  return {
    target: plot.querySelector("svg")!,
    watch: host,
    move: (x, y) =>
      plot.dispatchEvent(
        new PointerEvent("pointermove", { clientX: x, clientY: y, pointerType: "mouse", pointerId: 1, isPrimary: true, bubbles: true }),
      ),
  };
}

function drawUplot(host: HTMLElement): Drawn {
  const xs = series[0].points.map((p) => p.t);
  const data = [xs, ...series.map((s) => s.points.map((p) => p.v))] as uPlot.AlignedData;
  const u = new uPlot(
    {
      width: WIDTH,
      height: HEIGHT,
      series: [{}, ...series.map((s, i) => ({ label: s.label, stroke: COLORS[i], width: 1.5 }))],
    },
    data,
    host,
  );
  return {
    target: u.over,
    watch: host,
    move: (x, y) => u.over.dispatchEvent(new MouseEvent("mousemove", { clientX: x, clientY: y, bubbles: true })),
  };
}

function drawSvg(host: HTMLElement): Drawn {
  const ns = "http://www.w3.org/2000/svg";
  const svg = document.createElementNS(ns, "svg");
  svg.setAttribute("width", String(WIDTH));
  svg.setAttribute("height", String(HEIGHT));
  const t0 = series[0].points[0].t;
  const span = series[0].points[399].t - t0;
  let lo = Infinity;
  let hi = -Infinity;
  for (const s of series) for (const p of s.points) (lo = Math.min(lo, p.v)), (hi = Math.max(hi, p.v));
  const x = (t: number) => ((t - t0) / span) * WIDTH;
  const y = (v: number) => HEIGHT - ((v - lo) / (hi - lo)) * HEIGHT;
  series.forEach((s, i) => {
    const line = document.createElementNS(ns, "polyline");
    line.setAttribute("fill", "none");
    line.setAttribute("stroke", COLORS[i]);
    line.setAttribute("points", s.points.map((p) => x(p.t).toFixed(1) + "," + y(p.v).toFixed(1)).join(" "));
    svg.appendChild(line);
  });
  const rule = document.createElementNS(ns, "line");
  rule.setAttribute("y1", "0");
  rule.setAttribute("y2", String(HEIGHT));
  rule.setAttribute("stroke", "#888");
  svg.appendChild(rule);
  const dots = series.map((_, i) => {
    const c = document.createElementNS(ns, "circle");
    c.setAttribute("r", "3");
    c.setAttribute("fill", COLORS[i]);
    svg.appendChild(c);
    return c;
  });
  host.appendChild(svg);
  svg.addEventListener("pointermove", (e) => {
    const left = svg.getBoundingClientRect().left;
    const i = Math.max(0, Math.min(399, Math.round(((e.clientX - left) / WIDTH) * 399)));
    const px = x(series[0].points[i].t).toFixed(1);
    rule.setAttribute("x1", px);
    rule.setAttribute("x2", px);
    dots.forEach((d, k) => {
      d.setAttribute("cx", px);
      d.setAttribute("cy", y(series[k].points[i].v).toFixed(1));
    });
  });
  return {
    target: svg,
    watch: host,
    move: (x2, y2) =>
      svg.dispatchEvent(new PointerEvent("pointermove", { clientX: x2, clientY: y2, pointerType: "mouse", pointerId: 1, isPrimary: true, bubbles: true })),
  };
}

const DRAW: Record<string, (host: HTMLElement) => Drawn> = { ours: drawOurs, uplot: drawUplot, svg: drawSvg };

(window as any).benchChart = async (moves = 15) => {
  const lib = new URLSearchParams(location.search).get("lib") ?? "ours";
  const host = document.getElementById("root")!;
  await frame();
  const t0 = now();
  const drawn = DRAW[lib](host);
  await Promise.resolve();
  settle();
  const first = now() - t0 + (await renderCost());

  // Moves across the plot, each to a place that shows another sample. The first round only
  // warms the handlers up: a pointer reports dozens of moves a second, so the steady state counts.
  const box = drawn.target.getBoundingClientRect();
  const hover: number[] = [];
  for (let i = -moves; i < moves; i++) {
    const step = i < 0 ? (i + moves) * 53 + 26 : i * 53;
    const x = box.left + 60 + (step % Math.max(1, box.width - 120));
    const y = box.top + box.height / 2;
    const changed = nextChange(drawn.watch);
    const m0 = now();
    drawn.move(x, y);
    if (!(await changed)) throw new Error(lib + ": a hover move changed nothing");
    settle();
    const handled = now() - m0;
    const cost = handled + (await renderCost());
    if (i >= 0) hover.push(cost);
  }
  return { first, hover: median(hover) };
};
