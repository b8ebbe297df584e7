// One value that components read through useSyncExternalStore and code outside React sets,
// for state that changes faster than a re-render of its owner should follow.
export type ValueStore<T> = { get(): T; set(next: T): void; subscribe(listener: () => void): () => void };

export function valueStore<T>(initial: T, same: (a: T, b: T) => boolean = Object.is): ValueStore<T> {
  let value = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set(next) {
      if (same(next, value)) return;
      value = next;
      listeners.forEach((l) => l());
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
