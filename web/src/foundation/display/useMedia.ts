import { useSyncExternalStore } from "react";

/** Whether a media query matches now; follows the window as it changes. */
export function useMedia(query: string): boolean {
  return useSyncExternalStore(
    (change) => {
      if (typeof window.matchMedia !== "function") return () => {};
      const mq = window.matchMedia(query);
      mq.addEventListener("change", change);
      return () => mq.removeEventListener("change", change);
    },
    () => typeof window.matchMedia === "function" && window.matchMedia(query).matches,
    () => false,
  );
}
