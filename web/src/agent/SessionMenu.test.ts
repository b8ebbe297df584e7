import { describe, expect, test } from "vitest";
import { placeMenu } from "./SessionMenu";

describe("placing the rename/delete dialog", () => {
  const view = { width: 1000, height: 800 };
  const box = { width: 240, height: 120 };
  test.each([
    ["below the button with a 5 px gap, right-aligned", { top: 100, bottom: 128, right: 600 }, { top: 133, left: 360 }],
    ["above it when it would come within 12 px of the bottom", { top: 660, bottom: 688, right: 600 }, { top: 535, left: 360 }],
    ["at least 8 px inside the left edge", { top: 100, bottom: 128, right: 120 }, { top: 133, left: 8 }],
    ["at least 8 px inside the right edge", { top: 100, bottom: 128, right: 1200 }, { top: 133, left: 752 }],
  ])("%s", (_what, button, pos) => {
    expect(placeMenu(button, box, view)).toEqual(pos);
  });
});
