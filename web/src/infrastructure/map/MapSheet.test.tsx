import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, test } from "vitest";
import { MapSheet, type CardView, type SheetHandlers } from "./MapSheet";
import type { MapLayout, PlacedNode } from "./types";

afterEach(cleanup);

const view = (id: string, more: Partial<CardView> = {}): CardView => ({
  id,
  kind: "backend",
  kindText: "后端",
  label: id,
  caption: "自建",
  tooltip: id,
  lamp: null,
  readings: false,
  height: 86,
  git: [],
  marked: false,
  projectIds: [],
  ...more,
});

const layoutOf = (views: CardView[]): MapLayout => ({
  width: 800,
  height: 200 * views.length,
  nodes: views.map((v, i): PlacedNode => ({ id: v.id, column: 0, x: 11 + i, y: 76.5 + 200 * i, w: i % 2 ? 150 : 180, h: 120 })),
  frames: [],
  edges: [],
  natural: false,
  compact: false,
  nodeHeight: 126,
  headings: [],
});

const cardsOf = (views: CardView[]) => new Map(views.map((v) => [v.id, v]));

// Cards holding only text are written as markup unless their marks follow the pointer: both
// ways must give the same card.
const plain: CardView[] = [
  view("res_a"),
  view("res_b", { lamp: "warn", caption: "", readings: true, height: 126 }),
  view("res_c", { href: "/projects/p%201", marked: true }),
  view(`res_<d>"&'`, { label: `<b>"x" & 'y'</b>`, tooltip: `a<b>"'&`, caption: "<i>", kindText: "<容器>" }),
];

describe("map sheet", () => {
  test.each([true, false])("plain cards written as markup match the cards drawn as elements (interactive: %s)", (interactive) => {
    const layout = layoutOf(plain);
    const draw = (handlers: SheetHandlers) =>
      render(<MapSheet layout={layout} cards={cardsOf(plain)} frames={new Map()} handlers={handlers} interactive={interactive} />).container;
    const asElements = draw({ preview: () => {} });
    const asMarkup = draw({});
    expect(asMarkup.querySelectorAll(".cv-map-cards").length).toBe(1);
    expect(asElements.querySelectorAll(".cv-map-cards").length).toBe(0);
    const ids = plain.map((v) => v.id);
    // The same style written by React or in markup reads the same once parsed.
    const html = (root: HTMLElement) =>
      [...root.querySelectorAll<HTMLElement>("[data-node]")].map((el) => (el.setAttribute("style", el.style.cssText), el.outerHTML.replace(/cvmap[^"#]*-k/g, "K")));
    expect([...asMarkup.querySelectorAll("[data-node]")].map((el) => el.getAttribute("data-node"))).toEqual(ids);
    expect(html(asMarkup)).toEqual(html(asElements));
  });

  test("cards keep their order among those drawn as elements, and a focused card keeps the focus when its run is written anew", async () => {
    const views = [view("res_1"), view("res_2", { git: [{ href: "https://git.example.com/a", label: "打开 Git 仓库 · a", title: "a", branch: "main" }] }), view("res_3"), view("res_4")];
    const layout = layoutOf(views);
    const sheet = (cards: CardView[]) => <MapSheet layout={layout} cards={cardsOf(cards)} frames={new Map()} handlers={{}} interactive />;
    const { container, rerender } = render(sheet(views));
    expect([...container.querySelectorAll("[data-node]")].map((el) => el.getAttribute("data-node"))).toEqual(["res_1", "res_2", "res_3", "res_4"]);
    const before = container.querySelector<HTMLElement>('[data-node="res_4"]')!;
    act(() => before.focus());
    rerender(sheet(views.map((v) => (v.id === "res_3" ? { ...v, lamp: "down" } : v))));
    const after = container.querySelector<HTMLElement>('[data-node="res_4"]')!;
    expect(after).not.toBe(before);
    expect(document.activeElement).toBe(after);
  });
});
