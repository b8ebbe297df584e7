// The architecture map with 500 resources and 800 links: the feature's own hooks (layout,
// drawing, viewport steps) and 60 pan and zoom steps through the real viewport in the DOM,
// against the same steps on a sheet of as many plain boxes and paths.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { MemoryRouter } from "react-router";
import {
  benchFlowLayout,
  benchPanZoom,
  benchReactBaseline,
  benchSheet,
  benchWallLayout,
  generatedGraph,
} from "../../src/infrastructure/map/bench";
import { flowLayout } from "../../src/infrastructure/map/flowLayout";
import { MapSheet } from "../../src/infrastructure/map/MapSheet";
import { MapViewport } from "../../src/infrastructure/map/MapViewport";
import { cardViews, frameViews, type MapContext } from "../../src/infrastructure/map/model";
import { sheetPainter } from "../../src/infrastructure/map/picture";
// The page's palette and type, so that the steps paint the cards as a user sees them
// (borders, shadows, dashed wires); without it most of that drew nothing.
import "../../src/app/styles.css";
import "../../src/infrastructure/map/map.css";
import { frame, median, now, renderCost, settle } from "./measure";

const STEPS = 60;
const REGION = { w: 1280, h: 720 };

function wheel(i: number, x: number, y: number): WheelEvent {
  // Even steps zoom about the middle, odd ones pan.
  const zoom = i % 2 === 0;
  const dy = zoom ? (i % 4 === 0 ? -40 : 40) : 9;
  return new WheelEvent("wheel", { deltaX: zoom ? 0 : -17, deltaY: dy, ctrlKey: zoom, clientX: x, clientY: y, bubbles: true, cancelable: true });
}

async function steps(region: Element, sheet: Element, onWheel?: (e: WheelEvent) => void): Promise<number> {
  const r = region.getBoundingClientRect();
  const times: number[] = [];
  let moved = 0;
  for (let i = 0; i < STEPS; i++) {
    const before = (sheet as HTMLElement).style.transform;
    const e = wheel(i, r.left + r.width / 2, r.top + r.height / 2);
    const t0 = now();
    if (onWheel) onWheel(e);
    else region.dispatchEvent(e);
    await Promise.resolve();
    void sheet.getBoundingClientRect();
    settle();
    const handled = now() - t0;
    if ((sheet as HTMLElement).style.transform !== before) moved++;
    times.push(handled + (await renderCost()));
  }
  // A step that moved nothing would measure nothing.
  if (moved < STEPS / 2) throw new Error(`only ${moved} of ${STEPS} steps moved the sheet`);
  return median(times);
}

async function domOurs(host: HTMLElement): Promise<number> {
  const graph = generatedGraph(500, 800);
  const layout = flowLayout({ graph, width: 1600, disks: 2, grid: false });
  const ctx: MapContext = { mode: "project", collectors: [], samples: [], servers: [] };
  const cards = cardViews(graph, layout, ctx);
  const frames = frameViews(layout, ctx);
  const root = createRoot(host);
  flushSync(() =>
    root.render(
      <MemoryRouter>
        <div style={{ width: REGION.w, height: REGION.h }}>
          <MapViewport sheetWidth={layout.width} sheetHeight={layout.height} alignWidth picture={sheetPainter(layout, cards, frames)}>
            <MapSheet layout={layout} cards={cards} frames={frames} handlers={{}} interactive />
          </MapViewport>
        </div>
      </MemoryRouter>,
    ),
  );
  await frame();
  await frame();
  const region = host.querySelector(".cv-mapvp-region")!;
  const sheet = host.querySelector(".cv-mapvp-sheet")!;
  const ms = await steps(region, sheet);
  root.unmount();
  return ms;
}

async function domPlain(host: HTMLElement): Promise<number> {
  const region = document.createElement("div");
  region.style.cssText = `position:relative;overflow:hidden;width:${REGION.w}px;height:${REGION.h}px`;
  const sheet = document.createElement("div");
  sheet.style.cssText = "position:absolute;left:0;top:0;width:4000px;height:3000px;transform-origin:0 0";
  const ns = "http://www.w3.org/2000/svg";
  const svg = document.createElementNS(ns, "svg");
  svg.setAttribute("width", "4000");
  svg.setAttribute("height", "3000");
  for (let i = 0; i < 800; i++) {
    const p = document.createElementNS(ns, "path");
    p.setAttribute("d", `M${(i * 37) % 3800} ${(i * 53) % 2900} C${(i * 37) % 3800 + 60} ${(i * 53) % 2900} 90 120 ${(i * 71) % 3800} ${(i * 13) % 2900}`);
    p.setAttribute("stroke", "#999");
    p.setAttribute("fill", "none");
    svg.appendChild(p);
  }
  sheet.appendChild(svg);
  for (let i = 0; i < 500; i++) {
    const box = document.createElement("div");
    box.style.cssText = `position:absolute;left:${(i % 20) * 200}px;top:${Math.floor(i / 20) * 110}px;width:180px;height:86px;border:1px solid #ccc;border-radius:8px;background:#fff`;
    box.textContent = "node " + i;
    sheet.appendChild(box);
  }
  region.appendChild(sheet);
  host.appendChild(region);
  await frame();
  let t = { x: 0, y: 0, scale: 1 };
  const ms = await steps(region, sheet, (e) => {
    if (e.ctrlKey) {
      const f = Math.exp(Math.min(0.35, Math.max(-0.35, -0.009 * e.deltaY)));
      t = { x: 640 - (640 - t.x) * f, y: 360 - (360 - t.y) * f, scale: t.scale * f };
    } else {
      t = { ...t, x: t.x - e.deltaX, y: t.y - e.deltaY };
    }
    sheet.style.transform = `translate(${t.x}px, ${t.y}px) scale(${t.scale})`;
  });
  region.remove();
  return ms;
}

(window as any).benchMap = async () => {
  const host = document.getElementById("root")!;
  // The server renderer's first call compiles it; a small sheet and a small baseline first, so
  // neither measured call pays for that and the order does not decide the ratio.
  benchSheet(20, 30);
  benchReactBaseline(20, 30);
  // The baseline in a page of its own: after the sheet, React's renderer runs warm.
  if (new URLSearchParams(location.search).get("part") === "react") return { react: benchReactBaseline() };
  const flow = benchFlowLayout();
  const wall = benchWallLayout();
  const sheet = benchSheet();
  const react = benchReactBaseline();
  const viewportMath = benchPanZoom(STEPS) / STEPS;
  const stepOurs = await domOurs(host);
  const stepPlain = await domPlain(host);
  return { flow, wall, sheet, react, viewportMath, stepOurs, stepPlain };
};
