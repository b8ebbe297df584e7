import { useCallback, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { Maximize2, MoveHorizontal, Minus, Plus } from "lucide-react";
import { valueStore } from "../../foundation/display/valueStore";
import {
  clampTransform,
  heightHint,
  keyAction,
  MAX_SCALE,
  modifierSign,
  moveView,
  panBy,
  pointerCentre,
  readsAtPhoneScale,
  regionTooltip,
  revealPan,
  shownTransform,
  smallestScale,
  wheelAction,
  zoomAbout,
  zoomAnchor,
  ZOOM_STEP,
  type Geometry,
  type Point,
  type Pointers,
  type Size,
  type Transform,
  type View,
} from "./viewport";
import type { SheetPainter } from "./picture";

export type MapViewportProps = {
  sheetWidth: number;
  sheetHeight: number;
  wall?: boolean;
  alignWidth?: boolean;
  /** Receives the width available to the layout (region width − 16) whenever the region is measured. */
  onAvailableWidth?: (width: number) => void;
  children?: ReactNode;
  className?: string;
  /** Draws the sheet as one picture, shown instead of it while a gesture runs far out. */
  picture?: SheetPainter;
};

type ToolbarState = { scale: number; min: number; widthFit: boolean };

// The toolbar is the only React piece that follows the transform; the sheet is moved through its style.
const createToolbarStore = () =>
  valueStore<ToolbarState>(
    { scale: 1, min: 0.2, widthFit: false },
    (a, b) => a.scale === b.scale && a.min === b.min && a.widthFit === b.widthFit,
  );

const platformName = () => (typeof navigator !== "undefined" ? navigator.platform || navigator.userAgent || "" : "");
const EPS = 1e-6;
const PHONE_WIDTH = 760;
// Below this scale a card's shadow and a wire's dashes are a pixel or less: the sheet is drawn
// without them (see map.css), which a window painting without a GPU repaints far faster.
const FAR_SCALE = 0.25;
// Steps closer together than this are one gesture; the sheet comes back this long after the last.
const GESTURE_GAP = 150;
// The picture's resolution is capped by its size in pixels (4 bytes each).
const PICTURE_PIXELS = 4_000_000;

export function MapViewport({ sheetWidth, sheetHeight, wall, alignWidth, onAvailableWidth, children, className, picture }: MapViewportProps) {
  const regionRef = useRef<HTMLDivElement>(null);
  const sheetRef = useRef<HTMLDivElement>(null);
  const pictureRef = useRef<HTMLCanvasElement>(null);
  const painter = useRef(picture);
  painter.current = picture;
  const gesture = useRef({ last: -Infinity, timer: 0 as ReturnType<typeof setTimeout> | 0, drawn: false });
  const [size, setSize] = useState<Size>({ w: 0, h: 0 });
  const view = useRef<View>({ kind: "default" });
  // The region is as tall as the base view last chosen: the default one, or the width fit.
  const [widthFitted, setWidthFitted] = useState(false);
  const store = useMemo(createToolbarStore, []);
  const sign = useMemo(() => modifierSign(platformName()), []);
  const tooltip = regionTooltip(sign);

  const geo: Geometry = {
    region: size,
    sheet: { w: sheetWidth, h: sheetHeight },
    wall,
    alignWidth,
    phone: typeof window !== "undefined" && window.innerWidth <= PHONE_WIDTH,
    windowHeight: typeof window !== "undefined" ? window.innerHeight : 800,
  };
  const geoRef = useRef(geo);
  geoRef.current = geo;
  const widthCb = useRef(onAvailableWidth);
  widthCb.current = onAvailableWidth;

  const apply = useCallback(() => {
    const g = geoRef.current;
    const t = shownTransform(view.current, g);
    if (view.current.kind === "explicit") view.current = { kind: "explicit", ...t };
    const sheet = sheetRef.current;
    const region = regionRef.current;
    const transform = `translate(${t.x}px, ${t.y}px) scale(${t.scale})`;
    if (sheet) sheet.style.transform = transform;
    if (pictureRef.current && gesture.current.drawn) pictureRef.current.style.transform = transform;
    if (region) {
      region.dataset.fit = String(view.current.kind === "fit");
      const fits = g.sheet.w * t.scale <= g.region.w + EPS && g.sheet.h * t.scale <= g.region.h + EPS;
      region.dataset.fits = String(fits);
      const far = t.scale < FAR_SCALE;
      if (far !== ("far" in region.dataset)) {
        if (far) region.dataset.far = "";
        else delete region.dataset.far;
      }
    }
    store.set({ scale: t.scale, min: smallestScale(g), widthFit: readsAtPhoneScale(g) });
  }, [store]);

  // Default and fit views follow every change of region or sheet size; explicit ones are clamped again.
  useLayoutEffect(apply);

  // The sheet as it is at rest comes back: the picture is dropped with its memory.
  const endGesture = () => {
    const g = gesture.current;
    if (g.timer) clearTimeout(g.timer);
    g.timer = 0;
    if (!g.drawn) return;
    g.drawn = false;
    const canvas = pictureRef.current;
    if (canvas) canvas.width = canvas.height = 0;
    if (regionRef.current) delete regionRef.current.dataset.picture;
  };
  // A step that follows another closely is part of a gesture: far out, where a card's texts are
  // a few pixels tall, the gesture moves one picture of the sheet instead of the sheet itself.
  // A single step, a focused element in the sheet or a closer view keep the sheet.
  const step = (scale: number) => {
    const g = gesture.current;
    const at = performance.now();
    const burst = at - g.last < GESTURE_GAP;
    // The gap counts from the step's frame on screen, so that a slow frame does not end the gesture.
    const settled = () => {
      g.last = performance.now();
      if (g.timer) clearTimeout(g.timer);
      if (g.drawn) g.timer = setTimeout(endGesture, GESTURE_GAP);
    };
    settled();
    requestAnimationFrame(() => setTimeout(settled, 0));
    const sheet = sheetRef.current;
    const canvas = pictureRef.current;
    const paint = painter.current;
    const focused = !!sheet && sheet.contains(document.activeElement);
    if (!burst || scale >= FAR_SCALE || !paint || !sheet || !canvas || focused) return endGesture();
    if (g.drawn) return;
    const { w, h } = geoRef.current.sheet;
    const k = Math.min(FAR_SCALE * (window.devicePixelRatio || 1), Math.sqrt(PICTURE_PIXELS / Math.max(1, w * h)));
    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    canvas.width = Math.max(1, Math.ceil(w * k));
    canvas.height = Math.max(1, Math.ceil(h * k));
    canvas.style.width = w + "px";
    canvas.style.height = h + "px";
    ctx.scale(k, k);
    paint(ctx, sheet);
    g.drawn = true;
    g.timer = setTimeout(endGesture, GESTURE_GAP);
    regionRef.current!.dataset.picture = "";
  };
  // A sheet drawn anew mid-gesture is shown as it is.
  useLayoutEffect(() => endGesture, [picture]);

  const current = (): Transform => shownTransform(view.current, geoRef.current);
  const show = (t: Transform) => {
    view.current = { kind: "explicit", ...clampTransform(t, geoRef.current) };
    step(view.current.scale);
    apply();
  };
  const anchor = (): Point => {
    const region = regionRef.current;
    const top = region ? region.getBoundingClientRect().top : 0;
    return zoomAnchor(geoRef.current.region, top, window.innerHeight);
  };
  const actions = useRef({
    zoom: (f: number) => show(zoomAbout(current(), anchor(), f, geoRef.current)),
    reset: () => {
      endGesture();
      setWidthFitted(false);
      view.current = { kind: "default" };
      apply();
    },
    fit: () => {
      endGesture();
      view.current = { kind: "fit" };
      apply();
    },
    fitWidth: () => {
      endGesture();
      setWidthFitted(true);
      view.current = { kind: "width" };
      apply();
    },
  }).current;

  // Measure the region and follow its size.
  useLayoutEffect(() => {
    const region = regionRef.current;
    if (!region) return;
    const measure = () => {
      const next = { w: region.clientWidth, h: region.clientHeight };
      setSize((prev) => (prev.w === next.w && prev.h === next.h ? prev : next));
      widthCb.current?.(Math.max(0, next.w - 16));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const ro = new ResizeObserver(measure);
    ro.observe(region);
    return () => ro.disconnect();
  }, []);

  // Wheel, pointers, keys and focus, as native listeners: the wheel must be able to cancel scrolling.
  useLayoutEffect(() => {
    const region = regionRef.current;
    const sheet = sheetRef.current;
    if (!region || !sheet) return;
    const pointers: Pointers = new Map();
    let dragging = false;
    const local = (e: { clientX: number; clientY: number }): Point => {
      const r = region.getBoundingClientRect();
      return { x: e.clientX - r.left, y: e.clientY - r.top };
    };

    const onWheel = (e: WheelEvent) => {
      const g = geoRef.current;
      const t = current();
      const act = wheelAction(
        { deltaX: e.deltaX, deltaY: e.deltaY, deltaMode: e.deltaMode, ctrlKey: e.ctrlKey, metaKey: e.metaKey, shiftKey: e.shiftKey, point: local(e) },
        t,
        g,
      );
      if (!act) return;
      e.preventDefault();
      if (act.kind === "zoom") show(zoomAbout(t, act.point, act.factor, g));
      else show(panBy(t, act.dx, act.dy, g));
    };

    const onDown = (e: PointerEvent) => {
      if (e.pointerType === "mouse" && e.button !== 0) return;
      // A pointer that was released outside the region is still listed: forget it first.
      pointers.delete(e.pointerId);
      if (pointers.size >= 2) return;
      const pinch = pointers.size > 0;
      pointers.set(e.pointerId, local(e));
      dragging = pinch;
      if (pinch) {
        region.dataset.panning = "true";
        for (const id of pointers.keys()) capture(id);
      }
    };
    // Capture only once a drag begins, so that a plain press still clicks the card under it.
    const capture = (id: number) => {
      try {
        if (!region.hasPointerCapture(id)) region.setPointerCapture(id);
      } catch {
        // the pointer is already gone
      }
    };
    const onMove = (e: PointerEvent) => {
      if (!pointers.has(e.pointerId)) return;
      const before = pointerCentre(pointers);
      const p = local(e);
      if (!dragging && Math.hypot(p.x - before.centre.x, p.y - before.centre.y) < 5) return;
      dragging = true;
      region.dataset.panning = "true";
      capture(e.pointerId);
      pointers.set(e.pointerId, p);
      const after = pointerCentre(pointers);
      show(moveView(current(), before.centre, after.centre, after.distance / before.distance, geoRef.current));
    };
    const onUp = (e: PointerEvent) => {
      if (!pointers.delete(e.pointerId)) return;
      if (pointers.size === 0) delete region.dataset.panning;
    };
    // Touches start captured by the card under them; that capture ending when the region takes over is no release.
    const onLost = (e: PointerEvent) => {
      if (e.target === region) onUp(e);
    };
    const onClick = (e: MouseEvent) => {
      if (!dragging) return;
      dragging = false;
      e.preventDefault();
      e.stopPropagation();
    };
    const onDragStart = (e: DragEvent) => e.preventDefault();

    const onKey = (e: KeyboardEvent) => {
      dragging = false;
      const target = e.target as HTMLElement | null;
      if (target && /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName)) return;
      const act = keyAction(e.key, e);
      if (!act) return;
      e.preventDefault();
      e.stopPropagation();
      if (act.kind === "pan") show(panBy(current(), act.dx, act.dy, geoRef.current));
      else if (act.kind === "zoom") actions.zoom(act.factor);
      else actions.reset();
    };

    const onFocus = (e: FocusEvent) => {
      const el = e.target as HTMLElement | null;
      if (!el || el === region || !sheet.contains(el) || pointers.size > 0) return;
      let visible = true;
      try {
        visible = el.matches(":focus-visible");
      } catch {
        // older engines: treat every focus as shown
      }
      if (!visible) return;
      const r = region.getBoundingClientRect();
      const b = el.getBoundingClientRect();
      const pan = revealPan({ left: b.left - r.left, top: b.top - r.top, right: b.right - r.left, bottom: b.bottom - r.top }, geoRef.current.region);
      if (pan.dx || pan.dy) show(panBy(current(), pan.dx, pan.dy, geoRef.current));
    };

    region.addEventListener("wheel", onWheel, { passive: false });
    region.addEventListener("pointerdown", onDown);
    region.addEventListener("pointermove", onMove);
    // Releases are heard on the window: before a drag begins the pointer is not captured and may leave the region.
    window.addEventListener("pointerup", onUp);
    window.addEventListener("pointercancel", onUp);
    region.addEventListener("lostpointercapture", onLost);
    region.addEventListener("click", onClick, true);
    region.addEventListener("dragstart", onDragStart);
    region.addEventListener("keydown", onKey);
    region.addEventListener("focusin", onFocus);
    return () => {
      region.removeEventListener("wheel", onWheel);
      region.removeEventListener("pointerdown", onDown);
      region.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("pointercancel", onUp);
      region.removeEventListener("lostpointercapture", onLost);
      region.removeEventListener("click", onClick, true);
      region.removeEventListener("dragstart", onDragStart);
      region.removeEventListener("keydown", onKey);
      region.removeEventListener("focusin", onFocus);
    };
    // The handlers read the live geometry through refs; they are bound once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const hint = heightHint(geo, widthFitted);
  return (
    <div className={`cv-mapvp${wall ? " cv-mapvp-wall" : ""}${className ? " " + className : ""}`}>
      <div
        ref={regionRef}
        className="cv-mapvp-region"
        tabIndex={0}
        role="group"
        aria-label={"架构画布，" + tooltip}
        title={tooltip}
        style={wall ? undefined : { height: hint }}
        data-fit="false"
      >
        <div ref={sheetRef} className="cv-mapvp-sheet" style={{ width: sheetWidth, height: sheetHeight }}>
          {children}
        </div>
        {picture ? <canvas ref={pictureRef} className="cv-mapvp-picture" width={0} height={0} aria-hidden="true" /> : null}
      </div>
      <MapToolbar store={store} sign={sign} actions={actions} />
    </div>
  );
}

function MapToolbar({
  store,
  sign,
  actions,
}: {
  store: ReturnType<typeof createToolbarStore>;
  sign: string;
  actions: { zoom: (f: number) => void; reset: () => void; fit: () => void; fitWidth: () => void };
}) {
  const { scale, min, widthFit } = useSyncExternalStore(store.subscribe, store.get, store.get);
  return (
    <div className="cv-mapvp-toolbar">
      <span className="cv-mapvp-tip cv-mapvp-tip-mouse">{sign} + 滚轮缩放</span>
      <span className="cv-mapvp-tip cv-mapvp-tip-touch">单指拖动 · 双指缩放</span>
      <div className="cv-mapvp-zoom" role="group" aria-label="架构图缩放">
        <button
          type="button"
          className="cv-mapvp-btn"
          title="缩小"
          aria-label="缩小架构图"
          disabled={scale <= min + EPS}
          onClick={() => actions.zoom(1 / ZOOM_STEP)}
        >
          <Minus size={14} aria-hidden="true" />
        </button>
        <button type="button" className="cv-mapvp-btn cv-mapvp-pct cv-num" title="恢复默认大小" aria-label="复位架构图" onClick={actions.reset}>
          {Math.round(scale * 100)}%
        </button>
        <button
          type="button"
          className="cv-mapvp-btn"
          title="放大"
          aria-label="放大架构图"
          disabled={scale >= MAX_SCALE - EPS}
          onClick={() => actions.zoom(ZOOM_STEP)}
        >
          <Plus size={14} aria-hidden="true" />
        </button>
        <button type="button" className="cv-mapvp-btn" title="查看全图" aria-label="查看全图" onClick={actions.fit}>
          <Maximize2 size={13} aria-hidden="true" />
        </button>
        {widthFit ? (
          <button type="button" className="cv-mapvp-btn cv-mapvp-widthfit" title="适应宽度" aria-label="适应宽度" onClick={actions.fitWidth}>
            <MoveHorizontal size={13} aria-hidden="true" />
            <span>适应宽度</span>
          </button>
        ) : null}
      </div>
    </div>
  );
}
