import { useLayoutEffect, useState } from "react";

/**
 * Width of an element, followed through a ResizeObserver so nothing is measured per frame.
 * A fixed width skips measuring (server rendering, benchmarks).
 */
export function useElementWidth(fixed?: number): [(el: HTMLElement | null) => void, number] {
  const [el, setEl] = useState<HTMLElement | null>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    if (fixed !== undefined || !el) return;
    setWidth(Math.floor(el.getBoundingClientRect().width));
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      const w = entries[entries.length - 1]?.contentRect.width;
      setWidth(Math.floor(w ?? el.getBoundingClientRect().width));
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [el, fixed]);
  return [setEl, fixed ?? width];
}

/** An id usable inside url(#…): React's ids carry characters that SVG references dislike. */
export const svgId = (reactId: string, suffix: string | number) =>
  "cv" + reactId.replace(/[^a-zA-Z0-9_-]/g, "") + "-" + suffix;
