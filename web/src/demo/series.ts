import type { Random } from "./random";

export type Point = { t: number; v: number };

export type SeriesOptions = {
  base: number;
  amplitude: number;
  noise: number;
  hours?: number;
  step?: number;
  trend?: number;
  profile?: number;
  floor?: number;
};

export type SeriesDef = SeriesOptions & { project: string; metric: string };

/** Hour of day in the page's own zone, with minutes as a fraction. */
export function localHour(t: number): number {
  const d = new Date(t * 1000);
  return d.getHours() + d.getMinutes() / 60;
}

function gauss(h: number, c: number, w: number): number {
  const x = (h - c) / w;
  return Math.exp(-x * x);
}

/** Daily traffic shape: morning, afternoon and evening peaks shifted by r. */
export function profileShape(h: number, r: number): number {
  return 0.09 + 0.45 * gauss(h, 9 + r, 1.8) + 0.76 * gauss(h, 14 - r, 2.2) + 0.68 * gauss(h, 19 + r, 2.1);
}

export const round1 = (v: number) => Math.round(v * 10) / 10;

export function generateSeries(rand: Random, nowSec: number, o: SeriesOptions): Point[] {
  const hours = o.hours ?? 24;
  const step = o.step ?? 300;
  const end = Math.floor(nowSec / step) * step;
  const n = Math.floor((hours * 3600) / step);
  const out: Point[] = new Array(n + 1);
  for (let k = n; k >= 0; k--) {
    const t = end - k * step;
    const h = localHour(t);
    const draw = rand();
    let value: number;
    if (o.profile !== undefined) {
      const r = o.profile;
      const shape = profileShape(h, r);
      value = o.base * shape * (1 + 0.15 * Math.sin(2.6 * h + r) + 0.1 * Math.cos(4.1 * h - r)) + (draw - 0.5) * o.noise;
    } else {
      const wave = Math.sin(((h - 8) / 24) * 2 * Math.PI);
      value = o.base + o.amplitude * wave + (draw - 0.5) * o.noise + (o.trend ?? 0) * (n - k);
    }
    if (o.floor !== undefined) value = Math.max(o.floor, value);
    out[n - k] = { t, v: round1(value) };
  }
  return out;
}

const S = (project: string, metric: string, base: number, amplitude: number, noise: number, hours: number, extra: Partial<SeriesOptions> = {}): SeriesDef => ({
  project,
  metric,
  base,
  amplitude,
  noise,
  hours,
  ...extra,
});

/** Every generated series, in the order they draw from the random source. */
export const SERIES_TABLE: SeriesDef[] = [
  S("prj_lingxi", "cdn.visits_5m", 1850, 0, 130, 720, { floor: 20, profile: 1 }),
  S("prj_lingxi", "cdn.traffic_mb_5m", 640, 420, 160, 48, { floor: 40 }),
  S("prj_lingxi", "web.latency_ms", 182, 40, 60, 24, { floor: 60 }),
  S("prj_lingxi", "api.latency_ms", 96, 22, 40, 24, { floor: 30 }),
  S("prj_lingxi", "api.up", 1, 0, 0, 24),
  S("prj_lingxi", "srv.hk1.cpu_pct", 38, 18, 14, 24, { floor: 3 }),
  S("prj_lingxi", "srv.hk1.mem_pct", 71, 4, 3, 24),
  S("prj_lingxi", "srv.hk1.disk_pct", 63.4, 0, 0.2, 24, { trend: 0.004 }),
  S("prj_lingxi", "srv.hk1.net_tx_kbps", 5200, 3400, 1500, 24, { floor: 200 }),
  S("prj_chaoxi", "cf.requests_5m", 2700, 0, 200, 720, { floor: 100, profile: -1 }),
  S("prj_chaoxi", "cf.cache_hit_pct", 91, 3, 3, 24),
  S("prj_chaoxi", "web.latency_ms", 64, 12, 26, 24, { floor: 20 }),
  S("prj_chaoxi", "web.up", 1, 0, 0, 24),
  S("prj_beidou", "gw.qps", 146, 80, 50, 24, { floor: 4 }),
  S("prj_beidou", "gw.error_pct", 0.4, 0.2, 0.5, 24, { floor: 0 }),
  S("prj_beidou", "srv.sh2.cpu_pct", 52, 22, 18, 24, { floor: 4 }),
  S("prj_beidou", "srv.sh2.mem_pct", 83, 5, 4, 24),
  S("prj_beidou", "srv.sh2.disk_pct", 87.1, 0, 0.3, 24, { trend: 0.006 }),
  S("prj_beidou", "srv.sh2.disk_free_gb", 25.6, 0, 0.3, 24, { trend: -0.012 }),
  S("prj_mira", "eo.visits_5m", 970, 0, 85, 720, { floor: 2, profile: 0 }),
  S("prj_mira", "eo.traffic_mb_5m", 84, 60, 30, 48, { floor: 2 }),
  S("prj_mira", "web.up", 1, 0, 0, 24),
  // Containers; last in the table so the series above keep their values. Traffic totals only
  // grow, from 24 h ago to the collector's last reading.
  S("prj_lingxi", "ctr.l4.cpu_pct", 12.4, 5, 4, 24, { floor: 0.5 }),
  S("prj_lingxi", "ctr.l4.mem_mb", 812, 40, 20, 24),
  S("prj_lingxi", "ctr.l4.net_rx_mb_total", 17_527.2, 0, 0, 24, { trend: 3.1 }),
  S("prj_lingxi", "ctr.l4.net_tx_mb_total", 24_042.8, 0, 0, 24, { trend: 4.4 }),
  S("prj_lingxi", "ctr.l5.cpu_pct", 31, 12, 8, 24, { floor: 1 }),
  S("prj_lingxi", "ctr.l5.mem_mb", 1204, 90, 30, 24),
  S("prj_lingxi", "ctr.l5.net_rx_mb_total", 2_980.8, 0, 0, 24, { trend: 0.9 }),
  S("prj_lingxi", "ctr.l5.net_tx_mb_total", 1_064.8, 0, 0, 24, { trend: 0.4 }),
  S("prj_beidou", "ctr.b2.cpu_pct", 22.1, 8, 6, 24, { floor: 1 }),
  S("prj_beidou", "ctr.b2.mem_mb", 640, 30, 12, 24),
  S("prj_beidou", "ctr.b2.net_rx_mb_total", 51_014.4, 0, 0, 24, { trend: 6.2 }),
  S("prj_beidou", "ctr.b2.net_tx_mb_total", 58_917.6, 0, 0, 24, { trend: 7.3 }),
];

/** project -> metric -> points (oldest first). */
export type SeriesStore = Map<string, Map<string, Point[]>>;

export function generateAll(rand: Random, nowSec: number, table: SeriesDef[] = SERIES_TABLE): SeriesStore {
  const store: SeriesStore = new Map();
  for (const def of table) {
    let byMetric = store.get(def.project);
    if (!byMetric) store.set(def.project, (byMetric = new Map()));
    byMetric.set(def.metric, generateSeries(rand, nowSec, def));
  }
  return store;
}
