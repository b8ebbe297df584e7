import { createRecords, HEALTH, type Json, type Records, type Widget } from "./records";
import { createRandom } from "./random";
import { generateAll, SERIES_TABLE, type Point, type SeriesStore } from "./series";
import { createBus, type Bus } from "./bus";

export type StorageLike = { getItem(key: string): string | null; setItem(key: string, value: string): void };

export type ViewOverride = { title?: string; view: Json };

/** Everything the demo service holds in memory for one page load. */
export type World = {
  nowMs: () => number;
  nowSec: () => number;
  /** Creation time: the records' relative times and the series' last points refer to it. */
  bootSec: number;
  records: Records;
  health: Map<string, string>;
  series: () => SeriesStore;
  points: (project: string, metric: string) => Point[] | undefined;
  setSeries: (project: string, metric: string, points: Point[]) => void;
  overrides: Map<string, ViewOverride>;
  /** Charts and rankings made through the page; they can be deleted again. */
  created: Widget[];
  keys: Json[];
  nextId: () => number;
  bus: Bus;
  storage: StorageLike;
  update: { startedAt: number | null };
};

export function memoryStorage(): StorageLike {
  const data = new Map<string, string>();
  return {
    getItem: (k) => (data.has(k) ? data.get(k)! : null),
    setItem: (k, v) => void data.set(k, String(v)),
  };
}

export function defaultStorage(): StorageLike {
  try {
    if (typeof localStorage !== "undefined" && localStorage) return localStorage;
  } catch {
    // Storage can be blocked (sandboxed frames, privacy modes): boards then last for the page load only.
  }
  return memoryStorage();
}

export function createWorld(opts: { now?: () => number; storage?: StorageLike } = {}): World {
  const nowMs = opts.now ?? Date.now;
  const nowSec = () => Math.floor(nowMs() / 1000);
  const bootSec = nowSec();
  let store: SeriesStore | null = null;
  let counter = 0;
  const series = () => (store ??= generateAll(createRandom(7), bootSec, SERIES_TABLE));
  return {
    nowMs,
    nowSec,
    bootSec,
    records: createRecords(bootSec),
    health: new Map(Object.entries(HEALTH)),
    series,
    points: (project, metric) => series().get(project)?.get(metric),
    setSeries: (project, metric, points) => {
      const s = series();
      let m = s.get(project);
      if (!m) s.set(project, (m = new Map()));
      m.set(metric, points);
    },
    overrides: new Map(),
    created: [],
    keys: [],
    nextId: () => ++counter,
    bus: createBus(),
    storage: opts.storage ?? defaultStorage(),
    update: { startedAt: null },
  };
}

export const iso = (sec: number) => new Date(sec * 1000).toISOString();
