import { describe, expect, test } from "vitest";
import { createRandom, MODULUS, MULTIPLIER } from "./random";
import { generateAll, generateSeries, localHour, SERIES_TABLE } from "./series";
import { dayCounter, recentPoints, statData, thin, utc8Midnight, windowSum } from "./reads";

// 2025-03-10 12:00 in UTC+8, on a 5-minute boundary.
const NOW = Date.UTC(2025, 2, 10, 4, 0, 0) / 1000;

describe("random source", () => {
  test("draws follow the multiplicative congruence from state 7", () => {
    const rand = createRandom(7);
    let state = 7;
    for (let i = 0; i < 5; i++) {
      state = (state * MULTIPLIER) % MODULUS;
      expect(rand()).toBe((state - 1) / (MODULUS - 1));
    }
    expect(createRandom(7)()).toBe((16_807 * 7 - 1) / (2 ** 31 - 2));
  });

  test("the first draws from state 7 are fixed", () => {
    const rand = createRandom(7);
    const draws = [rand(), rand(), rand(), rand()];
    // States 117649, 1977326743, 621132276, 452154665.
    expect(draws.map((d) => d.toFixed(12))).toEqual(["0.000054784119", "0.920764516965", "0.289237255034", "0.210550923097"]);
  });

  test("all series draw in table order, one draw per point", () => {
    const store = generateAll(createRandom(7), NOW);
    // The second series starts after the 8,641 draws of the 30-day visits series.
    const rand = createRandom(7);
    for (let i = 0; i < 8641; i++) rand();
    const draw = rand();
    const first = store.get("prj_lingxi")!.get("cdn.traffic_mb_5m")![0];
    const h = localHour(first.t);
    const expected = Math.max(40, Math.round((640 + 420 * Math.sin(((h - 8) / 24) * 2 * Math.PI) + (draw - 0.5) * 160) * 10) / 10);
    expect(first.v).toBe(expected);
    expect([...store.values()].reduce((n, m) => n + m.size, 0)).toBe(SERIES_TABLE.length);
  });

  test("the same load time gives the same data", () => {
    expect(generateAll(createRandom(7), NOW)).toEqual(generateAll(createRandom(7), NOW));
  });
});

describe("series generator", () => {
  test("points run every step up to now aligned down, hours × 3600 / step + 1 of them", () => {
    const pts = generateSeries(createRandom(7), NOW + 299, { base: 1, amplitude: 0, noise: 0, hours: 24 });
    expect(pts).toHaveLength(289);
    expect(pts[pts.length - 1].t).toBe(NOW);
    expect(pts[0].t).toBe(NOW - 86_400);
    expect(pts.every((p) => p.v === 1)).toBe(true);
  });

  test.each([1, -1, 0])("profile %d peaks near its centres and is low at night", (r) => {
    const pts = generateSeries(createRandom(7), NOW, { base: 1000, amplitude: 0, noise: 0, hours: 24, profile: r });
    const at = (hour: number) => pts.find((p) => Math.abs(localHour(p.t) - hour) < 1e-9)!.v;
    const night = at(4);
    for (const c of [9 + r, 14 - r, 19 + r]) expect(at(c)).toBeGreaterThan(5 * night);
    const top = pts.reduce((a, b) => (b.v > a.v ? b : a));
    const nearest = Math.min(...[9 + r, 14 - r, 19 + r].map((c) => Math.abs(localHour(top.t) - c)));
    expect(nearest).toBeLessThan(1.5);
    const low = pts.reduce((a, b) => (b.v < a.v ? b : a));
    expect(localHour(low.t)).toBeLessThan(7);
  });

  test("a floor bounds noisy values from below; values keep one decimal", () => {
    const pts = generateSeries(createRandom(7), NOW, { base: 0.4, amplitude: 0.2, noise: 0.5, floor: 0 });
    expect(Math.min(...pts.map((p) => p.v))).toBe(0);
    expect(pts.some((p) => p.v > 0)).toBe(true);
    expect(pts.every((p) => Math.round(p.v * 10) === p.v * 10)).toBe(true);
  });

  test("a trend adds trend × (n − k) to point k", () => {
    const down = generateSeries(createRandom(7), NOW, { base: 25.6, amplitude: 0, noise: 0, trend: -0.012 });
    expect(down[0].v).toBe(25.6);
    expect(down[288].v).toBe(Math.round((25.6 - 0.012 * 288) * 10) / 10);
  });
});

describe("series reads", () => {
  const flat = (hours: number, v = 1) => generateSeries(createRandom(7), NOW, { base: v, amplitude: 0, noise: 0, hours });

  test("8,640 points thin to 160 runs of 54 with their first time and mean", () => {
    const pts = recentPoints(generateAll(createRandom(7), NOW).get("prj_lingxi")!.get("cdn.visits_5m"), NOW, 720);
    expect(pts).toHaveLength(160);
    const ramp = Array.from({ length: 8640 }, (_, i) => ({ t: i * 300, v: i }));
    const thinned = thin(ramp, 160);
    expect(thinned).toHaveLength(160);
    expect(thinned[0]).toEqual({ t: 0, v: 26.5 });
    expect(thinned[1].t).toBe(54 * 300);
  });

  test("recent points keep only t > now − hours and pass short series unchanged", () => {
    const pts = recentPoints(flat(24), NOW, 1);
    expect(pts).toHaveLength(12);
    expect(pts[0].t).toBe(NOW - 3300);
    expect(recentPoints(undefined, NOW)).toEqual([]);
  });

  test.each([
    [24, 0, 288],
    [24, 24, 288],
    [1, 0, 12],
    [1, 23, 12],
    [12, 40, 97],
    [12, 49, 0],
  ])("window sum of %d h at offset %d h counts %d points", (hours, offset, count) => {
    expect(windowSum(flat(48, 2), NOW, hours, offset)).toBe(2 * count);
  });

  test("stat data: sums against the previous window, else last value against the spark's first", () => {
    const pts = flat(48, 2).map((p, i) => ({ ...p, v: i < 289 ? 1 : 2 }));
    const sum = statData(pts, NOW, "sum", 24);
    expect(sum).toMatchObject({ value: 576, at: NOW });
    expect(sum.previous).toBe(288);
    expect(sum.spark).toHaveLength(48);
    const last = statData(pts, NOW, "last", 24);
    expect(last.value).toBe(2);
    expect(last.previous).toBe(last.spark[0].v);
  });
});

describe("day counter", () => {
  // 23:50 to 00:15 across the UTC+8 midnight of 2025-03-11.
  const midnight = Date.UTC(2025, 2, 10, 16, 0, 0) / 1000;
  const pts = [-600, -300, 0, 300, 600, 900].map((d, i) => ({ t: midnight + d, v: i + 1 }));

  test("the UTC+8 midnight does not depend on the page's zone", () => {
    expect(utc8Midnight(midnight)).toBe(midnight);
    expect(utc8Midnight(midnight - 1)).toBe(midnight - 86_400);
    expect(new Date(utc8Midnight(NOW) * 1000).toISOString()).toBe("2025-03-09T16:00:00.000Z");
  });

  test("cumulative: a running sum that restarts at midnight", () => {
    const view = dayCounter(pts, "cumulative", 5);
    expect(view.points.map((p) => p.v)).toEqual([1, 3, 3, 7, 12, 18]);
    expect(view).toMatchObject({ mode: "cumulative", total: 18 });
    expect(view).not.toHaveProperty("usageBucketMinutes");
  });

  test("interval: values summed into buckets, total still the day's running sum", () => {
    const view = dayCounter(pts, "interval", 15);
    expect(view.points).toEqual([
      { t: midnight - 900, v: 3 },
      { t: midnight, v: 12 },
      { t: midnight + 900, v: 6 },
    ]);
    expect(view).toMatchObject({ mode: "interval", usageBucketMinutes: 15, total: 18 });
  });
});
