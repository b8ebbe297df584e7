// A picture of the sheet for pan and zoom gestures far out. A window that paints without a GPU
// repaints every card, frame and wire on each step of a gesture; one canvas of the sheet costs
// it a single scaled image instead. The picture is drawn from the layout with the colours and
// type the sheet's own elements resolve to, and is only shown while a gesture runs.

import { statusLevel } from "../../foundation/display/status";
import type { CardView, FrameView } from "./MapSheet";
import type { MapLayout } from "./types";

export type SheetPainter = (g: CanvasRenderingContext2D, sheet: HTMLElement) => void;

type Paint = { fill: string; stroke: string; width: number; dash: number[]; opacity: number };

function paintOf(el: Element | null, svg = false): Paint | null {
  if (!el) return null;
  const s = getComputedStyle(el);
  const dashed = !svg && s.borderTopStyle === "dashed";
  return {
    fill: svg ? s.fill : s.backgroundColor,
    stroke: svg ? s.stroke : s.borderTopStyle === "none" ? "transparent" : s.borderTopColor,
    width: svg ? parseFloat(s.strokeWidth) || 1 : parseFloat(s.borderTopWidth) || 0,
    dash: dashed ? [4, 3] : [],
    opacity: svg ? Number(s.strokeOpacity || 1) : 1,
  };
}

type Type = { font: string; color: string };
function typeOf(el: Element | null): Type | null {
  if (!el) return null;
  const s = getComputedStyle(el);
  return { font: `${s.fontWeight} ${s.fontSize} ${s.fontFamily}`, color: s.color };
}

function box(g: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, r: number, p: Paint) {
  g.beginPath();
  g.roundRect(x + p.width / 2, y + p.width / 2, Math.max(0, w - p.width), Math.max(0, h - p.width), r);
  g.fillStyle = p.fill;
  g.fill();
  if (p.width > 0) {
    g.lineWidth = p.width;
    g.strokeStyle = p.stroke;
    g.setLineDash(p.dash);
    g.stroke();
    g.setLineDash([]);
  }
}

/** Draws `layout` with `cards` in sheet coordinates; `sheet` is the drawn sheet the colours come from. */
export function sheetPainter(layout: MapLayout, cards: Map<string, CardView>, frames: Map<string, FrameView>): SheetPainter {
  return (g, sheet) => {
    const q = (sel: string) => sheet.querySelector(sel);
    const serverFrame = paintOf(q(".cv-map-frame-server:not(.cv-map-frame-stepped)"));
    const providerFrame = paintOf(q(".cv-map-frame-provider"));
    const outline = paintOf(q(".cv-map-outline"), true);
    const wire = paintOf(q(".cv-map-wires > g:not(.cv-map-wires-hot) .cv-map-wire"), true);
    const hotWire = paintOf(q(".cv-map-wires-hot .cv-map-wire"), true);
    const card = paintOf(q(".cv-map-card:not([data-marked])"));
    const marked = paintOf(q(".cv-map-card[data-marked]"));
    const kind = typeOf(q(".cv-map-card"));
    const label = typeOf(q(".cv-map-card-label"));
    const caption = typeOf(q(".cv-map-card-caption"));
    const frameTitle = typeOf(q(".cv-map-frame-title"));
    const heading = typeOf(q(".cv-map-heading"));
    const lamps = new Map<string, string>();
    for (const el of sheet.querySelectorAll(".cv-map-card .cv-lamp")) {
      const level = el.getAttribute("data-level") ?? "";
      if (!lamps.has(level)) lamps.set(level, getComputedStyle(el).backgroundColor);
    }
    g.textBaseline = "alphabetic";

    if (heading) {
      g.font = heading.font;
      g.fillStyle = heading.color;
      for (const h of layout.headings) g.fillText(h.title, h.x, 17, h.w);
    }
    if (outline) {
      for (const f of layout.frames) {
        if (!f.outline) continue;
        const path = new Path2D(f.outline);
        g.fillStyle = outline.fill;
        g.fill(path);
        g.lineWidth = outline.width;
        g.strokeStyle = outline.stroke;
        g.stroke(path);
      }
    }
    for (const f of layout.frames) {
      const p = f.kind === "provider" ? providerFrame : serverFrame;
      if (f.outline || !p) continue;
      box(g, f.x, f.y, f.w, f.h, 12, p);
    }
    if (frameTitle) {
      g.font = frameTitle.font;
      g.fillStyle = frameTitle.color;
      for (const f of layout.frames) {
        const title = frames.get(f.key)?.title;
        if (title) g.fillText(title, f.x + 10, f.y + 18, Math.max(1, f.w - 20));
      }
    }

    const plain = new Path2D();
    const hot = new Path2D();
    for (const e of layout.edges) (cards.get(e.from)?.marked && cards.get(e.to)?.marked ? hot : plain).addPath(new Path2D(e.d));
    for (const [path, p] of [
      [plain, wire],
      [hot, hotWire],
    ] as const) {
      if (!p) continue;
      g.globalAlpha = p.opacity;
      g.lineWidth = p.width;
      g.strokeStyle = p.stroke;
      g.stroke(path);
    }
    g.globalAlpha = 1;

    for (const n of layout.nodes) {
      const view = cards.get(n.id);
      const p = view?.marked ? (marked ?? card) : card;
      if (!view || !p) continue;
      const top = n.y + ((layout.nodeHeight || n.h) - view.height) / 2;
      box(g, n.x, top, n.w, view.height, 10, p);
      g.save();
      g.beginPath();
      g.rect(n.x + 10, top, Math.max(0, n.w - 20), view.height);
      g.clip();
      if (kind) {
        g.font = kind.font;
        g.fillStyle = kind.color;
        g.fillText(view.kindText, n.x + 28, top + 18);
      }
      if (label) {
        g.font = label.font;
        g.fillStyle = label.color;
        g.fillText(view.label, n.x + 10, top + 36);
      }
      if (caption && view.caption) {
        g.font = caption.font;
        g.fillStyle = caption.color;
        g.fillText(view.caption, n.x + 10, top + 51);
      }
      g.restore();
      const lamp = view.lamp ? lamps.get(statusLevel(view.lamp)) : undefined;
      if (lamp) {
        g.beginPath();
        g.arc(n.x + n.w - 14, top + 14, 4, 0, 2 * Math.PI);
        g.fillStyle = lamp;
        g.fill();
      }
    }

    // The few pieces that only the drawn sheet knows the place of: readings and Git links.
    const at = sheet.getBoundingClientRect();
    const scale = at.width / (sheet.offsetWidth || 1) || 1;
    const place = (el: Element) => {
      const r = el.getBoundingClientRect();
      return { x: (r.left - at.left) / scale, y: (r.top - at.top) / scale, w: r.width / scale, h: r.height / scale };
    };
    for (const el of sheet.querySelectorAll(".cv-meter, .cv-map-git")) {
      const b = place(el);
      const p = paintOf(el);
      if (p) box(g, b.x, b.y, b.w, b.h, Math.min(5, b.h / 2), p);
      const fill = el.firstElementChild;
      if (fill?.tagName === "I") {
        const f = place(fill);
        box(g, f.x, f.y, f.w, f.h, f.h / 2, { ...paintOf(fill)!, width: 0 });
      }
    }
    for (const el of sheet.querySelectorAll(".cv-map-card > .cv-mon-none")) {
      const t = typeOf(el)!;
      const b = place(el);
      g.font = t.font;
      g.fillStyle = t.color;
      g.fillText(el.textContent ?? "", b.x, b.y + b.h - 3, b.w);
    }
  };
}
