import { describe, expect, test } from "vitest";
import { carouselReducer, initialCarousel, isAdvancing, toggleLabel, type CarouselAction, type CarouselState } from "./carousel";

const run = (s: CarouselState, ...actions: CarouselAction[]) => actions.reduce(carouselReducer, s);
const start = () => initialCarousel(3, false);

describe("carousel", () => {
  test("ticks advance and wrap after the last card", () => {
    const s = run(start(), { type: "tick" }, { type: "tick" });
    expect(s.index).toBe(2);
    expect(run(s, { type: "tick" }).index).toBe(0);
  });

  test.each<[string, CarouselAction[], boolean, string]>([
    ["running", [], true, "暂停轮播"],
    ["pointer over it", [{ type: "hover", on: true }], false, "暂停轮播"],
    ["pointer left again", [{ type: "hover", on: true }, { type: "hover", on: false }], true, "暂停轮播"],
    ["after a touch", [{ type: "touch" }], false, "自动轮播"],
    ["paused by the button", [{ type: "toggle" }], false, "自动轮播"],
    ["resumed by the button", [{ type: "toggle" }, { type: "toggle" }], true, "暂停轮播"],
    ["resumed after a touch", [{ type: "touch" }, { type: "toggle" }], true, "暂停轮播"],
    ["system turns on reduced motion", [{ type: "reducedMotion", on: true }], false, "自动轮播"],
  ])("%s: advancing %s, button %s", (_name, actions, advancing, label) => {
    const s = run(start(), ...actions);
    expect(isAdvancing(s)).toBe(advancing);
    expect(toggleLabel(s)).toBe(label);
    expect(run(s, { type: "tick" }).index).toBe(advancing ? 1 : 0);
  });

  test("reduced motion starts paused; an explicit press still starts it", () => {
    const s = initialCarousel(3, true);
    expect(isAdvancing(s)).toBe(false);
    expect(isAdvancing(run(s, { type: "toggle" }))).toBe(true);
  });

  test("manual controls move in both directions and wrap, also while paused", () => {
    const paused = run(start(), { type: "toggle" });
    expect(run(paused, { type: "prev" }).index).toBe(2);
    expect(run(paused, { type: "next" }, { type: "next" }, { type: "next" }).index).toBe(0);
    expect(run(paused, { type: "select", index: 1 }).index).toBe(1);
  });
});
