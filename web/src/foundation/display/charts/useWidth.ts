import { useCallback, useRef, useState } from "react";

/**
 * Width of an element, followed through a ResizeObserver so nothing is measured per frame.
 * A fixed width skips measuring (server rendering, benchmarks).
 * The element is measured as it is attached, in the same commit: no render first at width 0
 * and then again to learn the element.
 */
export function useElementWidth(fixed?: number): [(el: HTMLElement | null) => void, number] {
  const [width, setShown] = useState(0);
  const observer = useRef<ResizeObserver | null>(null);
  // The observer's first report repeats the width just measured; setting it again would still
  // draw the chart once more.
  const last = useRef(0);
  const setWidth = (w: number) => {
    if (w === last.current) return;
    last.current = w;
    setShown(w);
  };
  const attach = useCallback(
    (el: HTMLElement | null) => {
      observer.current?.disconnect();
      observer.current = null;
      if (fixed !== undefined || !el) return;
      setWidth(Math.floor(el.getBoundingClientRect().width));
      if (typeof ResizeObserver === "undefined") return;
      const ro = new ResizeObserver((entries) => {
        const w = entries[entries.length - 1]?.contentRect.width;
        setWidth(Math.floor(w ?? el.getBoundingClientRect().width));
      });
      ro.observe(el);
      observer.current = ro;
    },
    [fixed],
  );
  return [attach, fixed ?? width];
}

/** An id usable inside url(#…): React's ids carry characters that SVG references dislike. */
export const svgId = (reactId: string, suffix: string | number) =>
  "cv" + reactId.replace(/[^a-zA-Z0-9_-]/g, "") + "-" + suffix;
