// Runs in a zone far from UTC+8: day totals must still cut at the UTC+8 midnight,
// while the generator's daily wave follows the page's own clock.
const savedZone = process.env.TZ;
process.env.TZ = "America/Los_Angeles";

import { afterAll, describe, expect, test } from "vitest";
import { dayCounter, utc8Midnight } from "./reads";
import { localHour } from "./series";

afterAll(() => {
  if (savedZone === undefined) delete process.env.TZ;
  else process.env.TZ = savedZone;
});

describe("outside UTC+8", () => {
  test("the local zone is in effect", () => {
    expect(new Date(Date.UTC(2025, 0, 15, 12)).getHours()).toBe(4);
    expect(localHour(Date.UTC(2025, 0, 15, 12, 30) / 1000)).toBe(4.5);
  });

  test("the day counter restarts at 16:00 UTC, not at local midnight", () => {
    const cut = Date.UTC(2025, 0, 15, 16) / 1000; // 08:00 in Los Angeles
    const localMidnight = Date.UTC(2025, 0, 15, 8) / 1000;
    const pts = [localMidnight - 300, localMidnight, cut - 300, cut, cut + 300].map((t) => ({ t, v: 10 }));
    expect(utc8Midnight(localMidnight)).toBe(cut - 86_400);
    expect(dayCounter(pts, "cumulative", 5).points.map((p) => p.v)).toEqual([10, 20, 30, 10, 20]);
  });
});
