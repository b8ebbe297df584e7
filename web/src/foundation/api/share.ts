import { useMemo, useRef, type DependencyList } from "react";

// Structural sharing for answers read from JSON: every part of the new value that equals the last one is
// replaced by the last one, so views that compare by identity see only what really changed. Plain objects and
// arrays are walked; anything else is compared by identity. Neither value is changed: a node is copied only
// when it differs and still holds shared parts, and a value equal throughout is given back as the last one.

const plainObject = (v: object): boolean => {
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
};

// Deeper than any answer a view reads; a deeper value is taken as it is.
const DEEPEST = 500;

function shareArray(last: readonly unknown[], next: readonly unknown[], depth: number): unknown {
  let equal = last.length === next.length;
  let copy: unknown[] | undefined;
  for (let i = 0; i < next.length; i++) {
    const item = next[i];
    const prev = last[i];
    // Most items are equal numbers or texts: no call for those.
    const shared = prev === item || i >= last.length ? item : share(prev, item, depth);
    if (equal && shared === last[i]) continue;
    if (equal) {
      // The first difference: what came before it equals the last value's items.
      equal = false;
      if (i > 0) copy = next.slice();
      for (let k = 0; k < i; k++) copy![k] = last[k];
    }
    if (shared !== item) (copy ??= next.slice())[i] = shared;
  }
  return equal ? last : (copy ?? next);
}

function shareObject(last: Record<string, unknown>, next: Record<string, unknown>, depth: number): unknown {
  const keys = Object.keys(next);
  let equal = true;
  let copy: Record<string, unknown> | undefined;
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i];
    const item = next[key];
    const prev = last[key];
    const had = prev !== undefined || Object.prototype.hasOwnProperty.call(last, key);
    const shared = prev === item || !had ? item : share(prev, item, depth);
    if (equal && had && shared === prev) continue;
    if (equal) {
      equal = false;
      if (i > 0) copy = { ...next };
      for (let k = 0; k < i; k++) copy![keys[k]] = last[keys[k]];
    }
    if (shared !== item) (copy ??= { ...next })[key] = shared;
  }
  if (equal) {
    // Every key of the new value matched: equal only if the last one has no others.
    let n = 0;
    for (const key in last) if (Object.prototype.hasOwnProperty.call(last, key)) n++;
    if (n === keys.length) return last;
    // Keys were dropped: the new value, holding the last one's equal parts.
    copy = { ...next };
    for (const key of keys) copy[key] = last[key];
  }
  return copy ?? next;
}

function share(last: unknown, next: unknown, depth: number): unknown {
  if (last === next) return last;
  if (typeof last !== "object" || typeof next !== "object" || last === null || next === null || depth > DEEPEST) return next;
  const array = Array.isArray(next);
  if (array !== Array.isArray(last)) return next;
  if (array) return shareArray(last as unknown[], next as unknown[], depth + 1);
  if (!plainObject(last) || !plainObject(next)) return next;
  return shareObject(last as Record<string, unknown>, next as Record<string, unknown>, depth + 1);
}

/** `next`, with every part equal to `last` replaced by that part of `last`; `last` itself when all is equal. */
export function shareAnswer<T>(last: unknown, next: T): T {
  return share(last, next, 0) as T;
}

/**
 * A value worked out from its inputs, kept as the last one wherever it comes out equal: a view drawn from it
 * skips every part whose input did not change. Remembering it during the render is safe even for a render that
 * is thrown away: only identities are kept, never a content that differs.
 */
export function useSharedMemo<T>(make: () => T, deps: DependencyList): T {
  const last = useRef<T | undefined>(undefined);
  return useMemo(() => (last.current = shareAnswer(last.current, make())), deps);
}
