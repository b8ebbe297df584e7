// Long lists and grids render only the rows near the viewport; spacers keep the scroll height.
// Short lists render whole, so find-in-page and every row stay in the document.
import "./windowed.css";
import { useCallback, useLayoutEffect, useRef, useState, type ElementType, type ReactNode, type Ref } from "react";

/** Up to this many items a list renders every row. */
export const WINDOW_FROM = 120;
const OVERSCAN_PX = 800;
// Until the first scroll or resize only the rows on screen render (with a margin for small layout
// shifts): the rest of the overscan comes with the first scroll, so the first paint does no work off screen.
const FIRST_OVERSCAN_PX = 48;
const SPACER = "cv-windowed-spacer";

type Range = { start: number; end: number; rowPx: number; cols: number; gap: number };

function scrollParent(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const y = getComputedStyle(p).overflowY;
    if ((y === "auto" || y === "scroll") && p.scrollHeight > p.clientHeight) return p;
  }
  return null;
}

/** Columns of a grid container (1 for anything else). */
function columnsOf(el: HTMLElement): number {
  const style = getComputedStyle(el);
  if (!style.display.includes("grid")) return 1;
  const tracks = style.gridTemplateColumns.split(" ").filter((t) => t && t !== "none");
  return Math.max(1, tracks.length);
}

function rowGap(el: HTMLElement): number {
  const g = parseFloat(getComputedStyle(el).rowGap);
  return Number.isFinite(g) ? g : 0;
}

/**
 * Whether a list that names projects from a second, slower read may paint: a long list paints
 * as soon as it is there (names fill in), a short one waits until the names are read or failed.
 */
export function namesSettled(count: number, names: { data?: unknown; isError: boolean }): boolean {
  return names.data !== undefined || names.isError || count > WINDOW_FROM;
}

/**
 * The slice of `count` items to render in the container behind `ref`: whole rows around the
 * viewport, measured from the rows on screen (their mean height, gaps included).
 */
export function useWindowed(count: number, estimatePx: number) {
  const ref = useRef<HTMLElement | null>(null);
  const on = count > WINDOW_FROM;
  // A long list mounts with one row to measure; the layout effect adds the rows on screen before paint.
  const [range, setRange] = useState<Range>({ start: 0, end: on ? 1 : count, rowPx: estimatePx, cols: 1, gap: 0 });

  // The last measured row height lives outside the effect's inputs: rows of uneven height give a
  // new mean with every slice, and re-running the layout effect on it would never settle.
  const measured = useRef(estimatePx);
  const scrolled = useRef(false);
  const update = useCallback(() => {
    const el = ref.current;
    if (!el || !on) return;
    const cols = columnsOf(el);
    const gap = rowGap(el);
    // Mean rendered row height, from the items on screen (spacers excluded).
    const items = [...el.children].filter((c) => !c.classList.contains(SPACER));
    let rowPx = measured.current;
    if (items.length) {
      const first = items[0].getBoundingClientRect().top;
      const last = items[items.length - 1].getBoundingClientRect().bottom;
      const rows = Math.ceil(items.length / cols);
      rowPx = Math.max(8, (last - first + gap) / rows);
    }
    measured.current = rowPx;
    const scroller = scrollParent(el);
    const top = el.getBoundingClientRect().top - (scroller ? scroller.getBoundingClientRect().top : 0);
    const height = scroller ? scroller.clientHeight : window.innerHeight;
    const rowsTotal = Math.ceil(count / cols);
    const over = scrolled.current ? OVERSCAN_PX : FIRST_OVERSCAN_PX;
    const firstRow = Math.max(0, Math.floor((-top - over) / rowPx));
    const lastRow = Math.min(rowsTotal, Math.ceil((height - top + over) / rowPx));
    const next = { start: Math.min(count, firstRow * cols), end: Math.min(count, Math.max(firstRow + 1, lastRow) * cols), rowPx, cols, gap };
    setRange((r) =>
      r.start === next.start && r.end === next.end && r.cols === next.cols && Math.abs(r.rowPx - next.rowPx) < 1 ? r : next,
    );
  }, [count, on]);

  useLayoutEffect(() => {
    if (!on) {
      setRange((r) => (r.start === 0 && r.end === count ? r : { ...r, start: 0, end: count }));
      return;
    }
    update();
    let frame = 0;
    const soon = () => {
      scrolled.current = true;
      if (!frame) frame = requestAnimationFrame(() => ((frame = 0), update()));
    };
    // Scrolls of any element reach the window while capturing: the scroll parent may change as content grows.
    window.addEventListener("scroll", soon, { passive: true, capture: true });
    window.addEventListener("resize", soon);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("scroll", soon, { capture: true });
      window.removeEventListener("resize", soon);
    };
  }, [on, count, update]);

  const rowsBefore = Math.floor(range.start / range.cols);
  const rowsAfter = Math.max(0, Math.ceil(count / range.cols) - Math.ceil(range.end / range.cols));
  const end = on ? Math.min(range.end, count) : count;
  // A spacer is a row of its own: its gap is already inside the measured row height.
  const space = (rows: number) => (rows ? Math.max(0, rows * range.rowPx - range.gap) : 0);
  return { ref, start: on ? Math.min(range.start, end) : 0, end, before: space(rowsBefore), after: space(rowsAfter) };
}

/**
 * A list or grid of `items` that renders only the rows near the viewport once it is long.
 * `render(item, index)` gives each item's own element (with its key); the container is `as`.
 */
export function Windowed<T>({
  items,
  render,
  as: Tag = "div",
  spacer: Spacer = "div",
  estimatePx = 120,
  ...rest
}: {
  items: T[];
  render: (item: T, index: number) => ReactNode;
  as?: ElementType;
  /** The spacers' element: "li" inside a list. */
  spacer?: ElementType;
  estimatePx?: number;
  className?: string;
  "aria-label"?: string;
}) {
  const { ref, start, end, before, after } = useWindowed(items.length, estimatePx);
  // Rows that come in while scrolling take their place at once (no entrance animation).
  const [moved, setMoved] = useState(false);
  if (start > 0 && !moved) setMoved(true);
  const spacer = (px: number, key: string) =>
    px > 0 ? <Spacer key={key} aria-hidden="true" className={SPACER} style={{ gridColumn: "1 / -1", height: px, listStyle: "none" }} /> : null;
  return (
    <Tag ref={ref as Ref<HTMLElement>} data-windowed-moved={moved ? "" : undefined} {...rest}>
      {spacer(before, "before")}
      {items.slice(start, end).map((it, i) => render(it, start + i))}
      {spacer(after, "after")}
    </Tag>
  );
}
