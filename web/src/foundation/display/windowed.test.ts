import { describe, expect, test } from "vitest";
import { placeSlots, type Slot } from "./windowed";

const show = (slots: Slot[]) => slots.map((s) => ("index" in s ? s.index : `${s.key}:${s.space}`));

describe("placeSlots", () => {
  // Rows of 10 px, gaps of 2 px: a spacer of n rows is n × 10 − 2 px.
  test.each([
    { what: "a range in the middle", count: 10, start: 4, end: 6, kept: [], cols: 1, want: ["before:38", 4, 5, "after:38"] },
    { what: "a range at the top", count: 10, start: 0, end: 3, kept: [], cols: 1, want: [0, 1, 2, "after:68"] },
    { what: "a held item above", count: 10, start: 6, end: 8, kept: [2], cols: 1, want: ["before:18", 2, "to-6:28", 6, 7, "after:18"] },
    { what: "a held first item", count: 10, start: 6, end: 8, kept: [0], cols: 1, want: [0, "to-6:48", 6, 7, "after:18"] },
    { what: "a held item below", count: 10, start: 0, end: 2, kept: [7], cols: 1, want: [0, 1, "to-7:48", 7, "after:18"] },
    { what: "a held item of a grid row, alone in its row", count: 30, start: 15, end: 21, kept: [4], cols: 3, want: ["before:8", 4, "to-15:28", 15, 16, 17, 18, 19, 20, "after:28"] },
  ])("$what", ({ count, start, end, kept, cols, want }) => {
    expect(show(placeSlots(count, start, end, kept, { rowPx: 10, gap: 2, cols }))).toEqual(want);
  });
});
