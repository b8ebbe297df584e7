import { expect, test } from "vitest";
import { RANGES, normaliseRange, rangeHours, rangeLabel } from "./ranges";

test.each([
  ["1h", "1h"],
  ["30d", "30d"],
  ["2h", "24h"],
  ["", "24h"],
  [null, "24h"],
  [undefined, "24h"],
  ["24H", "24h"],
  ["toString", "24h"],
])("normaliseRange(%s) → %s", (v, r) => {
  expect(normaliseRange(v)).toBe(r);
});

test("every range's hours follow from its key", () => {
  for (const r of RANGES) expect(rangeHours(r.value)).toBe(r.hours);
});

test.each([
  ["2h", 2],
  ["14d", 336],
  ["x", 24],
])("rangeHours(%s) → %s", (r, h) => {
  expect(rangeHours(r)).toBe(h);
});

test("labels, with unknown ranges labelled as 24 hours", () => {
  expect(rangeLabel("3d")).toBe("3 天");
  expect(rangeLabel("bogus")).toBe("24 小时");
});
