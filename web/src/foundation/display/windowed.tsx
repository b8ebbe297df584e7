// Long lists and grids render only the rows near the viewport; spacers keep the scroll height.
// Short lists render whole, so find-in-page and every row stay in the document.
import "./windowed.css";
import { isValidElement, useCallback, useLayoutEffect, useRef, useState, type ElementType, type ReactNode, type Ref } from "react";

/** Up to this many items a list renders every row. */
export const WINDOW_FROM = 120;
const OVERSCAN_PX = 800;
// Until the first scroll or resize only the rows on screen render (with a margin for small layout
// shifts): the rest of the overscan comes with the first scroll, so the first paint does no work off screen.
const FIRST_OVERSCAN_PX = 48;
const SPACER = "cv-windowed-spacer";

type Range = { start: number; end: number; rowPx: number; cols: number; gap: number };
/** An item kept mounted outside the range: where it was, and what it is (to find it again). */
type Held = { index: number; id: unknown };
/** What the container holds, in document order: a spacer of some height, or an item. */
export type Slot = { space: number; key: string } | { index: number };

/** The container's children a person is in: they hold the focus, an open menu or open details. */
function rowsInUse(el: HTMLElement): Set<Element> {
  const marks = [...el.querySelectorAll('[aria-expanded="true"], details[open]')];
  if (document.activeElement && el.contains(document.activeElement)) marks.push(document.activeElement);
  const rows = new Set<Element>();
  for (const m of marks) {
    let row: Element | null = m;
    while (row && row.parentElement !== el) row = row.parentElement;
    if (row) rows.add(row);
  }
  return rows;
}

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
export function useWindowed(count: number, estimatePx: number, idAt: (index: number) => unknown = (i) => i) {
  const ref = useRef<HTMLElement | null>(null);
  const on = count > WINDOW_FROM;
  // A long list mounts with one row to measure; the layout effect adds the rows on screen before paint.
  const [range, setRange] = useState<Range>({ start: 0, end: on ? 1 : count, rowPx: estimatePx, cols: 1, gap: 0 });
  // Rows a person is in stay mounted when they scroll far away, so focus and open menus stay put.
  const [held, setHeld] = useState<Held[]>([]);
  const idOf = useRef(idAt);
  idOf.current = idAt;
  const found = useRef(new Map<Held, number>());

  const end = on ? Math.min(range.end, count) : count;
  const start = on ? Math.min(range.start, end) : 0;
  // Held items where they are now: the same index while it still holds the same item, else found again.
  const kept = new Set<number>();
  const foundNow = new Map<Held, number>();
  for (const h of on ? held : []) {
    let index = found.current.get(h) ?? h.index;
    if (index >= count || idAt(index) !== h.id) {
      index = -1;
      for (let i = 0; i < count && index < 0; i++) if (idAt(i) === h.id) index = i;
    }
    foundNow.set(h, index);
    if (index >= 0 && (index < start || index >= end)) kept.add(index);
  }
  found.current = foundNow;
  const slots = placeSlots(count, start, end, [...kept].sort((a, b) => a - b), range);

  // What the document holds as last committed: item indices in order, and the range among them.
  const shown = useRef<{ order: number[]; start: number; end: number }>({ order: [], start: 0, end: 0 });
  useLayoutEffect(() => {
    shown.current = { order: slots.flatMap((s) => ("index" in s ? [s.index] : [])), start, end };
  });

  // The last measured row height lives outside the effect's inputs: rows of uneven height give a
  // new mean with every slice, and re-running the layout effect on it would never settle.
  const measured = useRef(estimatePx);
  const scrolled = useRef(false);
  const update = useCallback(() => {
    const el = ref.current;
    if (!el || !on) return;
    const cols = columnsOf(el);
    const gap = rowGap(el);
    const { order, start, end } = shown.current;
    const rendered = [...el.children].filter((c) => !c.classList.contains(SPACER));
    const inUse = rowsInUse(el);
    const keep: Held[] = [];
    rendered.forEach((row, k) => {
      const index = order[k];
      if (index !== undefined && inUse.has(row)) keep.push({ index, id: idOf.current(index) });
    });
    setHeld((h) => (h.length === keep.length && h.every((x, i) => x.id === keep[i].id) ? h : keep));
    // Mean rendered row height, from the items of the range (spacers and held rows excluded).
    const items = rendered.filter((_, k) => order[k] >= start && order[k] < end);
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

  return { ref, start, end, slots };
}

/**
 * The container's slots: the items of [start, end), the `kept` items outside it each in a row of
 * its own, and spacers for the rows between. A spacer is keyed by the item after it, so an item
 * that stays mounted never changes place among its siblings (a moved node would lose focus).
 */
export function placeSlots(count: number, start: number, end: number, kept: number[], { rowPx, gap, cols }: Omit<Range, "start" | "end">): Slot[] {
  // A spacer is a row of its own: its gap is already inside the measured row height.
  const space = (rows: number) => Math.max(0, rows * rowPx - gap);
  const slots: Slot[] = [];
  let row = 0;
  const upTo = (toRow: number, key: string) => {
    if (toRow > row) slots.push({ space: space(toRow - row), key: slots.length ? key : "before" });
    row = Math.max(row, toRow);
  };
  const keep = (index: number) => {
    upTo(Math.floor(index / cols), `to-${index}`);
    slots.push({ index });
    row = Math.floor(index / cols) + 1;
  };
  for (const i of kept) if (i < start) keep(i);
  upTo(Math.floor(start / cols), `to-${start}`);
  for (let i = start; i < end; i++) slots.push({ index: i });
  row = Math.max(row, Math.ceil(end / cols));
  for (const i of kept) if (i >= end) keep(i);
  upTo(Math.ceil(count / cols), "after");
  return slots;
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
  // Items are known again by their element's key (answers refetched are new objects).
  const idAt = (i: number) => {
    const el = render(items[i], i);
    return isValidElement(el) && el.key != null ? el.key : items[i];
  };
  const { ref, start, slots } = useWindowed(items.length, estimatePx, idAt);
  // Rows that come in while scrolling take their place at once (no entrance animation).
  const [moved, setMoved] = useState(false);
  if (start > 0 && !moved) setMoved(true);
  return (
    <Tag ref={ref as Ref<HTMLElement>} data-windowed-moved={moved ? "" : undefined} {...rest}>
      {slots.map((s) =>
        "index" in s ? (
          render(items[s.index], s.index)
        ) : s.space > 0 ? (
          <Spacer key={s.key} aria-hidden="true" className={SPACER} style={{ gridColumn: "1 / -1", height: s.space, listStyle: "none" }} />
        ) : null,
      )}
    </Tag>
  );
}
