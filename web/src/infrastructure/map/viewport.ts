// Pan and zoom of the map sheet as plain arithmetic: the default and fit views, the bounds,
// zooming about a point, the wheel and the keys.

export const MARGIN = 8;
export const MAX_SCALE = 4;
export const ZOOM_STEP = 1.2;

export type Size = { w: number; h: number };
export type Transform = { x: number; y: number; scale: number };
export type View = { kind: "default" } | { kind: "fit" } | { kind: "width" } | ({ kind: "explicit" } & Transform);
export type Point = { x: number; y: number };

export type Geometry = {
  region: Size;
  sheet: Size;
  wall?: boolean;
  alignWidth?: boolean;
  /** A phone-sized window: a width fit that would shrink card text below reading size is not used. */
  phone?: boolean;
  /** Window height, for the fit view's limit. */
  windowHeight: number;
};

/** A card's name is 13 px; drawn at this scale it reads at 11 px. */
export const READABLE_SCALE = 11 / 13;

/** The sheet shrunk to the region's width, when it is wider; null otherwise. */
export function widthFit({ region, sheet }: Geometry): Transform | null {
  const avail = region.w - 2 * MARGIN;
  if (!(avail > 0 && avail < sheet.w)) return null;
  const scale = avail / sheet.w;
  return { scale, x: MARGIN, y: Math.max(MARGIN, (region.h - sheet.h * scale) / 2) };
}

/** Whether a phone opens the map at reading scale (panned sideways) instead of the width fit. */
export function readsAtPhoneScale(geo: Geometry): boolean {
  const fit = geo.alignWidth && geo.phone ? widthFit(geo) : null;
  return !!fit && fit.scale < READABLE_SCALE;
}

export function defaultView(geo: Geometry): Transform {
  const { region, sheet, wall, alignWidth, windowHeight } = geo;
  if (readsAtPhoneScale(geo)) {
    // Fit to the height the window allows, but never below reading size nor above natural size.
    const byHeight = (windowHeight * 0.8 - 2 * MARGIN) / Math.max(1, sheet.h);
    return { scale: Math.min(1, Math.max(READABLE_SCALE, byHeight)), x: MARGIN, y: MARGIN };
  }
  const fit = alignWidth ? widthFit(geo) : null;
  if (fit) return fit;
  return {
    scale: 1,
    x: Math.max(MARGIN, (region.w - sheet.w) / 2),
    y: wall ? MARGIN : Math.max(MARGIN, (region.h - sheet.h) / 2),
  };
}

export function fitView({ region, sheet, windowHeight }: Geometry): Transform {
  const w = region.w;
  const h = Math.min(region.h, windowHeight * 0.8);
  const sw = Math.max(1, sheet.w);
  const sh = Math.max(1, sheet.h);
  const scale = Math.max(0.01, Math.min(1, (w - 2 * MARGIN) / sw, (h - 2 * MARGIN) / sh));
  return { scale, x: Math.max(MARGIN, (w - sheet.w * scale) / 2), y: Math.max(MARGIN, (h - sheet.h * scale) / 2) };
}

export function smallestScale(geo: Geometry): number {
  return Math.min(0.2, fitView(geo).scale, defaultView(geo).scale);
}

function clampAxis(offset: number, sheetSize: number, regionSize: number): number {
  const s = sheetSize;
  const k = Math.min(48, regionSize / 2, s / 2);
  return Math.min(regionSize - k, Math.max(k - s, offset));
}

/** Keeps at least a few pixels of the sheet inside the region on each axis. */
export function clampTransform(t: Transform, geo: Geometry): Transform {
  return {
    scale: t.scale,
    x: clampAxis(t.x, geo.sheet.w * t.scale, geo.region.w),
    y: clampAxis(t.y, geo.sheet.h * t.scale, geo.region.h),
  };
}

export function shownTransform(view: View, geo: Geometry): Transform {
  if (view.kind === "default") return defaultView(geo);
  if (view.kind === "fit") return fitView(geo);
  if (view.kind === "width") return widthFit(geo) ?? defaultView(geo);
  return clampTransform(view, geo);
}

/** Moves the sheet point under A to B while scaling by f, within the scale bounds. */
export function moveView(t: Transform, a: Point, b: Point, f: number, geo: Geometry): Transform {
  const scale = Math.min(MAX_SCALE, Math.max(smallestScale(geo), t.scale * f));
  const ratio = scale / t.scale;
  return clampTransform({ scale, x: b.x - (a.x - t.x) * ratio, y: b.y - (a.y - t.y) * ratio }, geo);
}

export const panBy = (t: Transform, dx: number, dy: number, geo: Geometry) => moveView(t, { x: 0, y: 0 }, { x: dx, y: dy }, 1, geo);
export const zoomAbout = (t: Transform, p: Point, f: number, geo: Geometry) => moveView(t, p, p, f, geo);

export type WheelInput = {
  deltaX: number;
  deltaY: number;
  deltaMode: number;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  /** Pointer position in region coordinates. */
  point: Point;
};

export type WheelAction = { kind: "zoom"; point: Point; factor: number } | { kind: "pan"; dx: number; dy: number } | null;

function wheelPanAxis(amount: number, scaled: number, regionSize: number, offset: number): number {
  if (amount === 0 || scaled + 2 * MARGIN <= regionSize) return 0;
  if (amount > 0) return Math.min(0, Math.max(-amount, regionSize - scaled - MARGIN - offset));
  return Math.max(0, Math.min(-amount, MARGIN - offset));
}

/** What a wheel turn does; null lets the page scroll. */
export function wheelAction(e: WheelInput, t: Transform, geo: Geometry): WheelAction {
  const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? geo.region.h : 1;
  const dx = e.deltaX * unit;
  const dy = e.deltaY * unit;
  if (e.ctrlKey || e.metaKey) {
    if (dy === 0) return null;
    const k = Math.min(0.35, Math.max(-0.35, -0.009 * dy));
    return { kind: "zoom", point: e.point, factor: Math.exp(k) };
  }
  const ax = e.shiftKey ? dy : dx;
  const ay = e.shiftKey ? 0 : dy;
  const px = wheelPanAxis(ax, geo.sheet.w * t.scale, geo.region.w, t.x);
  const py = wheelPanAxis(ay, geo.sheet.h * t.scale, geo.region.h, t.y);
  return px || py ? { kind: "pan", dx: px, dy: py } : null;
}

export type KeyAction = { kind: "pan"; dx: number; dy: number } | { kind: "zoom"; factor: number } | { kind: "reset" } | null;

export function keyAction(key: string, mods: { ctrlKey: boolean; metaKey: boolean; altKey: boolean }): KeyAction {
  if (mods.ctrlKey || mods.metaKey || mods.altKey) return null;
  switch (key) {
    case "ArrowDown":
      return { kind: "pan", dx: 0, dy: -48 };
    case "ArrowUp":
      return { kind: "pan", dx: 0, dy: 48 };
    case "ArrowLeft":
      return { kind: "pan", dx: 48, dy: 0 };
    case "ArrowRight":
      return { kind: "pan", dx: -48, dy: 0 };
    case "+":
    case "=":
      return { kind: "zoom", factor: ZOOM_STEP };
    case "-":
      return { kind: "zoom", factor: 1 / ZOOM_STEP };
    case "0":
      return { kind: "reset" };
    default:
      return null;
  }
}

/** Toolbar and key zooms: the horizontal centre, and the middle of the part above the window's bottom. */
export function zoomAnchor(region: Size, regionTop: number, windowHeight: number): Point {
  const visible = Math.max(0, Math.min(region.h, windowHeight - regionTop));
  return { x: region.w / 2, y: Math.min(region.h / 2, visible / 2) };
}

/** The pan that brings a box (region coordinates) fully inside the region with 4 px to spare. */
export function revealPan(box: { left: number; top: number; right: number; bottom: number }, region: Size): { dx: number; dy: number } {
  const axis = (lo: number, hi: number, size: number) => {
    if (lo < 4) return 4 - lo;
    if (hi > size - 4) return Math.max(4 - lo, size - 4 - hi);
    return 0;
  };
  return { dx: axis(box.left, box.right, region.w), dy: axis(box.top, box.bottom, region.h) };
}

/** The region's CSS height: the sheet at the default scale (or fitted to the width) plus the margins. */
export function heightHint(geo: Geometry, widthFitted = false): number {
  const scale = ((widthFitted && widthFit(geo)) || defaultView(geo)).scale;
  return Math.ceil(geo.sheet.h * scale) + 2 * MARGIN;
}

export type Pointers = Map<number, Point>;

/** Centre and spread of the tracked pointers (one pointer: itself and 1). */
export function pointerCentre(pointers: Pointers): { centre: Point; distance: number } {
  const list = [...pointers.values()];
  if (list.length === 0) return { centre: { x: 0, y: 0 }, distance: 1 };
  if (list.length === 1) return { centre: list[0], distance: 1 };
  const [a, b] = list;
  return { centre: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }, distance: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)) };
}

export const modifierSign = (platform: string) => (platform.includes("Mac") ? "⌘" : "Ctrl");
export const regionTooltip = (sign: string) => `拖动平移，${sign} + 滚轮或双指缩放。方向键平移，按 0 复位`;
