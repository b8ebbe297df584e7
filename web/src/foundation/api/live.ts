import { useEffect, useRef, useState } from "react";
import { hashKey, type QueryKey } from "@tanstack/react-query";
import { notify } from "../display/notices";
import { notifyDesktop } from "../host";
import { alertNotice, type DesktopNotice } from "../host/notifications";
import { queryClient } from "./client";
import { openStream } from "./stream";

export const SLOW_BATCH_MS = 5_000;
export const FAST_BATCH_MS = 600;

export type LiveEvent = { type: string; data: Record<string, unknown> };
export type LiveEffects = { slow: QueryKey[]; fast: QueryKey[]; notice?: string; opens?: string; desktop?: DesktopNotice };
export type LiveContext = { hasData: (key: QueryKey) => boolean; visible: boolean };

/** A name with an id; an empty id stands for the name alone, so every entry under it refreshes. */
export function liveKey(name: string, id?: unknown): QueryKey {
  if (id === undefined || id === null || id === "") return [name];
  return [name, id];
}

export function toLiveEvent(msg: unknown): LiveEvent | null {
  if (!msg || typeof msg !== "object" || Array.isArray(msg)) return null;
  const { type, data } = msg as { type?: unknown; data?: unknown };
  if (typeof type !== "string") return null;
  const d = data && typeof data === "object" && !Array.isArray(data) ? (data as Record<string, unknown>) : {};
  return { type, data: d };
}

/** What one live event refreshes, and the notice it raises. */
export function liveEffects(ev: LiveEvent, ctx: LiveContext): LiveEffects {
  const d = ev.data;
  const pid = d.projectId;
  const slow: QueryKey[] = [];
  const fast: QueryKey[] = [];
  switch (ev.type) {
    case "collector":
    case "metrics": {
      slow.push(["overview"]);
      // Live readings of a shown project already keep it current.
      if (!(ctx.visible && ctx.hasData(liveKey("live-project", pid)))) slow.push(liveKey("project", pid));
      if (ev.type === "collector") {
        slow.push(liveKey("monitor-history", d.id), liveKey("cpu-history", pid));
        if (d.serverId && !ctx.hasData(liveKey("live-server", d.serverId))) slow.push(["servers"]);
      }
      return { slow, fast };
    }
    case "task":
      fast.push(["overview"], liveKey("project", pid), liveKey("tasks", pid));
      return { slow, fast };
    case "alert": {
      fast.push(["overview"], ["alerts"], liveKey("project", pid));
      const first = alertNotice(d);
      // Pressing the notice leads to where the alert can be handled: its project's alerts tab.
      return first ? { slow, fast, notice: first.body, opens: first.path, desktop: first } : { slow, fast };
    }
    case "changed":
      if (d.kind === "external-keys") fast.push(["external-keys"]);
      else fast.push(["overview"], ["project"], ["servers"], ["channels"], ["settings"], ["alerts"]);
      return { slow, fast };
    default:
      return { slow, fast };
  }
}

export type Batcher = { add(key: QueryKey): void; drop(keys: QueryKey[]): void; cancel(): void };

const plain = (key: QueryKey) => key.length === 2 && typeof key[0] === "string" && typeof key[1] === "string";

// Where a batch holds a key: under its name, then its text id (or ALONE). A flood adds several keys an event,
// nearly all held already, and this finds them without building a string; other forms go by their JSON.
const ALONE = Symbol("alone");
const OTHER = Symbol("other");

// Read apart rather than returned together: this runs several times an event, and allocates nothing.
const named = (key: QueryKey) => typeof key[0] === "string" && (key.length === 1 || (key.length === 2 && typeof key[1] === "string"));
const groupOf = (key: QueryKey) => (named(key) ? key[0] : OTHER);
const idOf = (key: QueryKey) => (named(key) ? (key.length === 1 ? ALONE : key[1]) : JSON.stringify(key));

/** Collects keys and flushes them all once, `delay` ms after the first one arrived. */
export function createBatcher(delay: number, flush: (keys: QueryKey[]) => void): Batcher {
  const held = new Map<unknown, Map<unknown, QueryKey>>();
  let timer: ReturnType<typeof setTimeout> | undefined;
  return {
    add(key) {
      const group = groupOf(key);
      let ids = held.get(group);
      if (!ids) held.set(group, (ids = new Map()));
      const id = idOf(key);
      if (ids.has(id)) return;
      ids.set(id, key);
      if (timer === undefined) {
        timer = setTimeout(() => {
          timer = undefined;
          const keys = [...held.values()].flatMap((m) => [...m.values()]);
          held.clear();
          flush(keys);
        }, delay);
      }
    },
    // A window left empty still ends on time, with nothing to flush.
    drop(keys) {
      for (const key of keys) held.get(groupOf(key))?.delete(idOf(key));
    },
    cancel() {
      clearTimeout(timer);
      timer = undefined;
      held.clear();
    },
  };
}

// A refetch already under way is left to finish; the batch only marks stale.
function invalidateAll(keys: QueryKey[]): void {
  for (const queryKey of keys) void queryClient.invalidateQueries({ queryKey }, { cancelRefetch: false });
}

// Asked for nearly every event of a flood: one lookup, not a walk over the cache. Held readings
// live under exactly [name, id]; a key without an id finds none, and the event refreshes more.
// Plain JSON is the cache's own hash of a key of two texts, without its per-value replacer.
function hasCachedData(key: QueryKey): boolean {
  return queryClient.getQueryCache().get(plain(key) ? plainHash(key[0] as string, key[1] as string) : hashKey(key))?.state.data !== undefined;
}

// The few keys a flood asks about, each hashed once; a stream of ever new ids cannot grow this without end.
const hashes = new Map<string, Map<string, string>>();
const HASHES_PER_NAME = 4096;
function plainHash(name: string, id: string): string {
  let ids = hashes.get(name);
  if (!ids) hashes.set(name, (ids = new Map()));
  let hash = ids.get(id);
  if (hash === undefined) {
    if (ids.size >= HASHES_PER_NAME) ids.clear();
    ids.set(id, (hash = JSON.stringify([name, id])));
  }
  return hash;
}

/**
 * Data lines already handled since the last change that could alter what they refresh. A flood repeats a few
 * events many times; a repeat within one batch window would only add keys already held, so it is not even
 * parsed. Bounded in count and length, so a stream of ever new events cannot grow it without end.
 */
export type Repeats = { has(data: string): boolean; add(data: string): void; clear(): void };
export const REPEATS_HELD = 2048;
const REPEAT_LONGEST = 512;
export function createRepeats(): Repeats {
  const seen = new Set<string>();
  return {
    has: (data) => seen.has(data),
    add(data) {
      if (data.length > REPEAT_LONGEST) return;
      if (seen.size >= REPEATS_HELD) seen.clear();
      seen.add(data);
    },
    clear: () => seen.clear(),
  };
}

/** Runs the "/api/stream" reader while the frame is mounted and refreshes what its events touch. */
export function useLiveStream(open?: (path: string) => void): { connected: boolean } {
  const [connected, setConnected] = useState(false);
  const opener = useRef(open);
  opener.current = open;
  useEffect(() => {
    // A repeat adds nothing only while every key it added is still held and its context is unchanged:
    // each flush, a change of visibility and any change in the cache (held readings) forget them all.
    const repeats = createRepeats();
    const slow = createBatcher(SLOW_BATCH_MS, (keys) => {
      repeats.clear();
      invalidateAll(keys);
    });
    // A fast flush refetches after every event so far: the slow batch need not do it again.
    const fast = createBatcher(FAST_BATCH_MS, (keys) => {
      repeats.clear();
      slow.drop(keys);
      invalidateAll(keys);
    });
    const unwatch = queryClient.getQueryCache().subscribe(repeats.clear);
    // One context for every event, its visibility kept by the document's own event.
    const ctx: LiveContext = { hasData: hasCachedData, visible: document.visibilityState === "visible" };
    const onVisibility = () => {
      ctx.visible = document.visibilityState === "visible";
      repeats.clear();
    };
    document.addEventListener("visibilitychange", onVisibility);
    const stop = openStream(
      "/api/stream",
      (msg, data) => {
        const ev = toLiveEvent(msg);
        if (!ev) return;
        const fx = liveEffects(ev, ctx);
        fx.slow.forEach((k) => slow.add(k));
        fx.fast.forEach((k) => fast.add(k));
        // An event that raises a notice is never skipped as a repeat.
        if (fx.notice === undefined && !fx.desktop) {
          if (data !== undefined) repeats.add(data);
          return;
        }
        if (fx.notice !== undefined) {
          const to = fx.opens;
          notify(fx.notice, "error", to ? { onPress: () => opener.current?.(to) } : {});
        }
        if (fx.desktop) notifyDesktop(fx.desktop);
      },
      setConnected,
      repeats.has,
    );
    return () => {
      stop();
      unwatch();
      document.removeEventListener("visibilitychange", onVisibility);
      slow.cancel();
      fast.cancel();
    };
  }, []);
  return { connected };
}
