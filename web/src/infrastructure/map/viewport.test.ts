import { describe, expect, test } from "vitest";
import {
  clampTransform,
  defaultView,
  fitView,
  readsAtPhoneScale,
  READABLE_SCALE,
  heightHint,
  keyAction,
  moveView,
  pointerCentre,
  revealPan,
  shownTransform,
  smallestScale,
  wheelAction,
  zoomAbout,
  zoomAnchor,
  type Geometry,
  type Transform,
  type WheelInput,
} from "./viewport";

const geo = (rw: number, rh: number, sw: number, sh: number, extra: Partial<Geometry> = {}): Geometry => ({
  region: { w: rw, h: rh },
  sheet: { w: sw, h: sh },
  windowHeight: 1000,
  ...extra,
});
const wheel = (over: Partial<WheelInput>): WheelInput => ({
  deltaX: 0,
  deltaY: 0,
  deltaMode: 0,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  point: { x: 0, y: 0 },
  ...over,
});
/** The sheet point shown at region point p. */
const sheetPoint = (t: Transform, p: { x: number; y: number }) => ({ x: (p.x - t.x) / t.scale, y: (p.y - t.y) / t.scale });

describe("default and fit views", () => {
  test("a sheet narrower than its project region is centred at scale 1", () => {
    const g = geo(800, 216, 400, 200, { alignWidth: true });
    expect(defaultView(g)).toEqual({ scale: 1, x: 200, y: 8 });
    // The wheel without Ctrl leaves it alone, so the page scrolls.
    expect(wheelAction(wheel({ deltaY: 120 }), defaultView(g), g)).toBeNull();
  });

  test("a wider sheet in an align-width map starts fitted to the width with 8 px margins", () => {
    const g = geo(616, 216, 1200, 300, { alignWidth: true });
    const t = defaultView(g);
    expect(t.scale).toBeCloseTo(0.5);
    expect(t.x).toBe(8);
    expect(heightHint(g)).toBe(150 + 16);
    // Fitted and the region as tall as the hint: the wheel scrolls the page.
    const fitted = geo(616, heightHint(g), 1200, 300, { alignWidth: true });
    expect(wheelAction(wheel({ deltaY: 100 }), defaultView(fitted), fitted)).toBeNull();
    expect(wheelAction(wheel({ deltaX: 100 }), defaultView(fitted), fitted)).toBeNull();
  });

  test.each([
    ["a phone opens at reading scale, fitted to the window height", 390, 2000, 2000, 420, true, (400 - 16) / 420],
    ["never below reading scale on a tall sheet", 390, 2000, 2000, 3000, true, READABLE_SCALE],
    ["never above natural size on a short sheet", 390, 2000, 2000, 100, true, 1],
    ["a desktop window keeps the width fit", 390, 2000, 2000, 600, false, (390 - 16) / 2000],
    ["a width fit already readable stays", 700, 2000, 760, 300, true, (700 - 16) / 760],
  ])("%s", (_, regionW, regionH, sheetW, sheetH, phone, scale) => {
    const g = geo(regionW, regionH, sheetW, sheetH, { alignWidth: true, phone, windowHeight: 500 });
    const t = defaultView(g);
    expect(t.scale).toBeCloseTo(scale);
    expect(t.x).toBe(8);
    expect(readsAtPhoneScale(g)).toBe(phone && regionW === 390);
    // The toolbar's width fit shows the old view.
    expect(shownTransform({ kind: "width" }, g).scale).toBeCloseTo((regionW - 16) / sheetW);
    // And the region, so fitted, is only as tall as the shrunken sheet.
    expect(heightHint(g, true)).toBe(Math.ceil((sheetH * (regionW - 16)) / sheetW) + 16);
  });

  test("the wall keeps its sheet at the top; other maps centre it vertically", () => {
    expect(defaultView(geo(800, 600, 400, 200, { wall: true })).y).toBe(8);
    expect(defaultView(geo(800, 600, 400, 200)).y).toBe(200);
  });

  test("the fit view limits the region to 80 % of the window height and never enlarges", () => {
    const g = geo(1000, 2000, 2000, 1000, { windowHeight: 500 });
    const t = fitView(g);
    expect(t.scale).toBeCloseTo(Math.min((1000 - 16) / 2000, (400 - 16) / 1000));
    expect(fitView(geo(1000, 800, 100, 100)).scale).toBe(1);
    expect(shownTransform({ kind: "fit" }, g)).toEqual(t);
  });

  test("the smallest scale is the least of 0.2, the fit and the default scale", () => {
    expect(smallestScale(geo(800, 600, 400, 200))).toBe(0.2);
    expect(smallestScale(geo(316, 400, 3000, 300, { alignWidth: true }))).toBeCloseTo(0.1);
  });
});

describe("zoom and pan", () => {
  const g = geo(600, 400, 1200, 800);
  const start: Transform = { x: 8, y: 8, scale: 1 };

  test("zooming about the pointer keeps the sheet point under it", () => {
    const p = { x: 300, y: 150 };
    const before = sheetPoint(start, p);
    const t = zoomAbout(start, p, 1.2, g);
    expect(t.scale).toBeCloseTo(1.2);
    expect(sheetPoint(t, p).x).toBeCloseTo(before.x);
    expect(sheetPoint(t, p).y).toBeCloseTo(before.y);
  });

  test("scale stays between the smallest scale and 4", () => {
    let t = start;
    for (let i = 0; i < 40; i++) t = zoomAbout(t, { x: 300, y: 200 }, 1.2, g);
    expect(t.scale).toBe(4);
    for (let i = 0; i < 80; i++) t = zoomAbout(t, { x: 300, y: 200 }, 1 / 1.2, g);
    expect(t.scale).toBeCloseTo(smallestScale(g));
  });

  test("a pan keeps at least 48 px of the sheet inside the region", () => {
    expect(moveView(start, { x: 0, y: 0 }, { x: -5000, y: 5000 }, 1, g)).toEqual({ scale: 1, x: 48 - 1200, y: 400 - 48 });
    // A small sheet keeps half of itself inside.
    expect(clampTransform({ x: -500, y: 0, scale: 1 }, geo(600, 400, 40, 40)).x).toBe(-20);
  });

  test("Ctrl + wheel zooms about the pointer by e^k, k bounded to ±0.35; a zero delta does nothing", () => {
    const up = wheelAction(wheel({ ctrlKey: true, deltaY: -20, point: { x: 10, y: 20 } }), start, g);
    expect(up).toEqual({ kind: "zoom", point: { x: 10, y: 20 }, factor: Math.exp(0.18) });
    const far = wheelAction(wheel({ metaKey: true, deltaY: 3, deltaMode: 1 }), start, g);
    expect(far).toMatchObject({ factor: Math.exp(-0.35) });
    expect(wheelAction(wheel({ ctrlKey: true, deltaX: 40 }), start, g)).toBeNull();
  });

  test("after zooming in, the horizontal wheel pans until 8 px of margin remain at either end", () => {
    const fitted = geo(616, 166, 1200, 300, { alignWidth: true });
    let t = zoomAbout(defaultView(fitted), { x: 308, y: 83 }, 2, fitted);
    for (let i = 0; i < 50; i++) {
      const act = wheelAction(wheel({ deltaX: 100 }), t, fitted);
      if (!act) break;
      expect(act.kind).toBe("pan");
      if (act.kind === "pan") t = moveView(t, { x: 0, y: 0 }, { x: act.dx, y: act.dy }, 1, fitted);
    }
    expect(t.x + 1200 * t.scale).toBeCloseTo(616 - 8);
    for (let i = 0; i < 50; i++) {
      const act = wheelAction(wheel({ deltaY: -100, shiftKey: true }), t, fitted);
      if (!act) break;
      if (act.kind === "pan") t = moveView(t, { x: 0, y: 0 }, { x: act.dx, y: act.dy }, 1, fitted);
    }
    expect(t.x).toBeCloseTo(8);
  });

  test("line and page deltas are scaled to pixels", () => {
    const t = { x: -100, y: -100, scale: 1 };
    expect(wheelAction(wheel({ deltaY: 1, deltaMode: 1 }), t, g)).toEqual({ kind: "pan", dx: 0, dy: -16 });
    expect(wheelAction(wheel({ deltaY: -1, deltaMode: 2 }), t, g)).toEqual({ kind: "pan", dx: 0, dy: 108 });
  });
});

describe("keys, pointers and focus", () => {
  test.each<[string, object, ReturnType<typeof keyAction>]>([
    ["ArrowDown", {}, { kind: "pan", dx: 0, dy: -48 }],
    ["ArrowUp", {}, { kind: "pan", dx: 0, dy: 48 }],
    ["ArrowLeft", {}, { kind: "pan", dx: 48, dy: 0 }],
    ["ArrowRight", {}, { kind: "pan", dx: -48, dy: 0 }],
    ["=", {}, { kind: "zoom", factor: 1.2 }],
    ["-", {}, { kind: "zoom", factor: 1 / 1.2 }],
    ["0", {}, { kind: "reset" }],
    ["ArrowDown", { altKey: true }, null],
    ["+", { ctrlKey: true }, null],
    ["a", {}, null],
  ])("%s %j", (key, mods, action) => {
    expect(keyAction(key, { ctrlKey: false, metaKey: false, altKey: false, ...mods })).toEqual(action);
  });

  test("toolbar zooms anchor at the middle of the part of the region above the window's bottom", () => {
    expect(zoomAnchor({ w: 800, h: 400 }, 100, 1000)).toEqual({ x: 400, y: 200 });
    expect(zoomAnchor({ w: 800, h: 1200 }, 400, 1000)).toEqual({ x: 400, y: 300 });
  });

  test("a second finger turns the gesture into a pinch centred between both", () => {
    const one = new Map([[1, { x: 100, y: 100 }]]);
    expect(pointerCentre(one)).toEqual({ centre: { x: 100, y: 100 }, distance: 1 });
    const two = new Map([...one, [2, { x: 200, y: 100 }]]);
    expect(pointerCentre(two)).toEqual({ centre: { x: 150, y: 100 }, distance: 100 });
    expect(pointerCentre(new Map([[1, { x: 5, y: 5 }], [2, { x: 5, y: 5 }]])).distance).toBe(1);
  });

  test("a focused card outside the region is brought in with 4 px to spare", () => {
    const region = { w: 600, h: 300 };
    expect(revealPan({ left: 650, top: 20, right: 800, bottom: 100 }, region)).toEqual({ dx: -204, dy: 0 });
    expect(revealPan({ left: -30, top: 280, right: 100, bottom: 360 }, region)).toEqual({ dx: 34, dy: -64 });
    expect(revealPan({ left: 10, top: 10, right: 100, bottom: 100 }, region)).toEqual({ dx: 0, dy: 0 });
  });
});
