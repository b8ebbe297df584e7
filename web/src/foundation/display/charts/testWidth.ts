import { act } from "@testing-library/react";

type Callback = (entries: { contentRect: { width: number } }[]) => void;

/** A ResizeObserver stand-in whose observed width the test sets. */
export function fakeResizeObserver(initial: number) {
  let width = initial;
  const live = new Set<Callback>();
  class Fake {
    cb: Callback;
    constructor(cb: Callback) {
      this.cb = cb;
    }
    observe() {
      live.add(this.cb);
      this.cb([{ contentRect: { width } }]);
    }
    unobserve() {}
    disconnect() {
      live.delete(this.cb);
    }
  }
  const previous = globalThis.ResizeObserver;
  globalThis.ResizeObserver = Fake as unknown as typeof ResizeObserver;
  return {
    resize(w: number) {
      width = w;
      act(() => live.forEach((cb) => cb([{ contentRect: { width } }])));
    },
    restore() {
      globalThis.ResizeObserver = previous;
    },
  };
}
