// The page's theme as the frame receives it: read from the root's style variables at first use
// and again whenever the document's theme attribute changes.
import { useSyncExternalStore } from "react";
import { themeFrom, type ThemeSnapshot } from "./document";

let current: ThemeSnapshot | null = null;
const listeners = new Set<() => void>();
let observer: MutationObserver | null = null;

export function readTheme(): ThemeSnapshot {
  const root = document.documentElement;
  const style = getComputedStyle(root);
  return themeFrom(root.getAttribute("data-theme"), (name) => style.getPropertyValue(name));
}

function refresh() {
  const next = readTheme();
  if (current && JSON.stringify(current) === JSON.stringify(next)) return;
  current = next;
  for (const l of [...listeners]) l();
}

function subscribe(fn: () => void) {
  listeners.add(fn);
  if (!observer && typeof MutationObserver !== "undefined") {
    observer = new MutationObserver(refresh);
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme"] });
    // The theme may have changed while nobody was watching.
    refresh();
  }
  return () => {
    listeners.delete(fn);
    if (!listeners.size && observer) {
      observer.disconnect();
      observer = null;
      current = null;
    }
  };
}

function snapshot(): ThemeSnapshot {
  current ??= readTheme();
  return current;
}

export const useThemeSnapshot = () => useSyncExternalStore(subscribe, snapshot, snapshot);
