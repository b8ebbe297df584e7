import type { ClientKind } from "./detect";

export const ZOOM_KEY = "cv.client.zoom";
export const ZOOM_EVENT = "cv.client.zoom";
export const ZOOM_MIN = 80;
export const ZOOM_DEFAULT = 100;
export const ZOOM_STEP = 10;

export function zoomUpper(kind: ClientKind | null): number {
  return kind === "desktop" ? 150 : 120;
}

// 0 and anything that is not a finite number mean "no zoom chosen".
export function normaliseZoom(value: unknown, upper: number): number {
  let n = typeof value === "number" ? value : Number.NaN;
  if (!Number.isFinite(n) || n === 0) n = ZOOM_DEFAULT;
  n = Math.floor(n / ZOOM_STEP + 0.5) * ZOOM_STEP;
  return Math.min(upper, Math.max(ZOOM_MIN, n));
}

export function storedZoom(text: string | null, upper: number): number {
  return normaliseZoom(text === null ? ZOOM_DEFAULT : Number(text), upper);
}

export type ZoomKeyEvent = {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  isComposing?: boolean;
};

// The raw target zoom for a key press, or null when the key is not ours.
export function zoomForKey(e: ZoomKeyEvent, current: number): number | null {
  if (!(e.ctrlKey || e.metaKey) || e.altKey || e.isComposing) return null;
  switch (e.key) {
    case "0":
      return ZOOM_DEFAULT;
    case "-":
      return current - ZOOM_STEP;
    case "=":
    case "+":
      return current + ZOOM_STEP;
    default:
      return null;
  }
}
