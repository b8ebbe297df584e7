// Benchmark hooks: lay out a generated graph and run pan and zoom steps, returning elapsed ms.

import { createElement } from "react";
import { renderToString } from "react-dom/server";
import { flowLayout } from "./flowLayout";
import { MapSheet } from "./MapSheet";
import { cardViews, frameViews, type MapContext } from "./model";
import { assembleGraph } from "./graph";
import type { MapGraph, MapNode } from "./types";
import { defaultView, moveView, zoomAbout, type Geometry, type Transform } from "./viewport";
import { wallLayout } from "./wallLayout";

const KINDS = ["cdn", "frontend", "backend", "container", "database", "storage", "domain", "queue"];

/** A deterministic graph of `nodes` resources and `links` upstream links over a few servers. */
export function generatedGraph(nodes = 500, links = 800): MapGraph {
  let state = 7;
  const draw = () => (state = (state * 16_807) % 2_147_483_647) / 2_147_483_647;
  const resources: MapNode[] = Array.from({ length: nodes }, (_, i) => {
    const kind = KINDS[i % KINDS.length];
    return {
      id: "res_" + i,
      kind,
      provider: i % 3 ? "self" : "edgeone",
      name: kind + "-" + i,
      endpoint: kind === "cdn" || kind === "domain" ? `site-${i}.example.com` : "",
      serverId: kind === "backend" || kind === "container" || kind === "database" ? "srv_" + (i % 12) : undefined,
      container: kind === "container" ? "app-" + i : undefined,
      projectIds: ["prj_" + (i % 20)],
    };
  });
  // Links point from a later resource to an earlier one, so the graph has depth but no cycles.
  const out: { from: string; to: string }[] = [];
  const seen = new Set<string>();
  while (out.length < links) {
    const a = 1 + Math.floor(draw() * (nodes - 1));
    const b = Math.max(0, a - 1 - Math.floor(draw() * 24));
    const key = a + ":" + b;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push({ from: "res_" + a, to: "res_" + b });
  }
  return assembleGraph(resources, [{ name: "项目", resource_ids: resources.map((r) => r.id) }], out);
}

const now = () => (typeof performance !== "undefined" ? performance.now() : Date.now());

/** Flow layout (project maps) of the generated graph; returns elapsed ms. */
export function benchFlowLayout(nodes = 500, links = 800, width = 1600): number {
  const graph = generatedGraph(nodes, links);
  const t0 = now();
  flowLayout({ graph, width, disks: 2, grid: false });
  return now() - t0;
}

/** Four-column layout (health wall) of the generated graph; returns elapsed ms. */
export function benchWallLayout(nodes = 500, links = 800, width = 1600): number {
  const graph = generatedGraph(nodes, links);
  const t0 = now();
  wallLayout({ graph, width, disks: 2 });
  return now() - t0;
}

/** 60 alternating pan and zoom steps over the laid-out sheet; returns elapsed ms. */
export function benchPanZoom(steps = 60, nodes = 500, links = 800): number {
  const graph = generatedGraph(nodes, links);
  const layout = flowLayout({ graph, width: 1600, disks: 2, grid: false });
  const geo: Geometry = { region: { w: 1280, h: 720 }, sheet: { w: layout.width, h: layout.height }, alignWidth: true, windowHeight: 900 };
  let t: Transform = defaultView(geo);
  const t0 = now();
  for (let i = 0; i < steps; i++) {
    t = i % 2 ? moveView(t, { x: 0, y: 0 }, { x: -17, y: 9 }, 1, geo) : zoomAbout(t, { x: 640, y: 360 }, i % 4 ? 1.2 : 1 / 1.2, geo);
  }
  return now() - t0;
}

/** Drawing the sheet of the generated graph once, to a string; returns elapsed ms. */
export function benchSheet(nodes = 500, links = 800): number {
  const graph = generatedGraph(nodes, links);
  const layout = flowLayout({ graph, width: 1600, disks: 2, grid: false });
  const ctx: MapContext = { mode: "project", collectors: [], samples: [], servers: [] };
  const t0 = now();
  const cards = cardViews(graph, layout, ctx);
  const frames = frameViews(layout, ctx);
  renderToString(createElement(MapSheet, { layout, cards, frames, handlers: {}, interactive: true }));
  return now() - t0;
}

/** Baseline for benchSheet: React alone drawing as many positioned boxes and paths. */
export function benchReactBaseline(nodes = 500, links = 800): number {
  const t0 = now();
  renderToString(
    createElement(
      "div",
      null,
      createElement("svg", null, ...Array.from({ length: links }, (_, i) => createElement("path", { key: i, d: `M0 ${i} C10 ${i} 20 ${i} 30 ${i}` }))),
      ...Array.from({ length: nodes }, (_, i) =>
        createElement("div", { key: i, style: { left: i, top: i, width: 180, height: 86 } }, createElement("span", null, "node " + i)),
      ),
    ),
  );
  return now() - t0;
}
