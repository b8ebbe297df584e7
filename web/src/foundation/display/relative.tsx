import { useSyncExternalStore } from "react";
import { relativeTime, type TimeInput } from "./time";

// One clock for every relative time on screen: a single timer, running only while one is shown,
// so a view need not draw itself again just to move its "… 分钟前" along.
export const CLOCK_STEP_MS = 15_000;

let now = Date.now();
let timer: ReturnType<typeof setInterval> | undefined;
const listeners = new Set<() => void>();

function tick() {
  now = Date.now();
  listeners.forEach((l) => l());
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  timer ??= setInterval(tick, CLOCK_STEP_MS);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) {
      clearInterval(timer);
      timer = undefined;
    }
  };
}

// While no timer runs, the time read last may be old: a first reader after a pause takes the present.
function snapshot(): number {
  if (timer === undefined && Math.abs(Date.now() - now) >= CLOCK_STEP_MS) now = Date.now();
  return now;
}

/** The shared clock's time in ms, moving on every CLOCK_STEP_MS. */
export function useNow(): number {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}

/** The relative time of `at`, kept current by the shared clock. */
export function RelativeTime({ at }: { at: TimeInput }) {
  return <>{relativeTime(at, useNow())}</>;
}
