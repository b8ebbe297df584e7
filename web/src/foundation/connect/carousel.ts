// Showcase carousel: which card shows and whether it advances on its own.
export const ADVANCE_MS = 7000;

export type CarouselState = {
  index: number;
  count: number;
  auto: boolean; // the user's (or the system's) choice of automatic advance
  hovered: boolean;
  touched: boolean;
};

export type CarouselAction =
  | { type: "tick" }
  | { type: "next" }
  | { type: "prev" }
  | { type: "select"; index: number }
  | { type: "toggle" }
  | { type: "hover"; on: boolean }
  | { type: "touch" }
  | { type: "reducedMotion"; on: boolean };

// Reduced motion only turns the default off; pressing "自动轮播" is an explicit request and wins.
export function initialCarousel(count: number, reducedMotion: boolean): CarouselState {
  return { index: 0, count, auto: !reducedMotion, hovered: false, touched: false };
}

export function isRunning(s: CarouselState): boolean {
  return s.auto && !s.touched;
}

export function isAdvancing(s: CarouselState): boolean {
  return isRunning(s) && !s.hovered && s.count > 1;
}

export function toggleLabel(s: CarouselState): "暂停轮播" | "自动轮播" {
  return isRunning(s) ? "暂停轮播" : "自动轮播";
}

const wrap = (i: number, n: number) => (n > 0 ? ((i % n) + n) % n : 0);

export function carouselReducer(s: CarouselState, a: CarouselAction): CarouselState {
  switch (a.type) {
    case "tick":
      return isAdvancing(s) ? { ...s, index: wrap(s.index + 1, s.count) } : s;
    case "next":
      return { ...s, index: wrap(s.index + 1, s.count) };
    case "prev":
      return { ...s, index: wrap(s.index - 1, s.count) };
    case "select": {
      const index = wrap(a.index, s.count);
      return index === s.index ? s : { ...s, index };
    }
    case "toggle":
      return isRunning(s) ? { ...s, auto: false } : { ...s, auto: true, touched: false };
    case "hover":
      return s.hovered === a.on ? s : { ...s, hovered: a.on };
    case "touch":
      return s.touched ? s : { ...s, touched: true };
    case "reducedMotion":
      return a.on && s.auto ? { ...s, auto: false } : s;
  }
}
