import { expect, test } from "vitest";
import { drawConnectScreen } from "./drawn";
import { FIRST_SCREEN_CJK } from "./firstScreenFace";

// The desktop window's first screen is drawn with the bundled Chinese face; a character it lacks
// falls back to a system lookup per size and weight, the slow path the face is there to avoid.
test("the bundled Chinese face covers every character of the first connect screen", () => {
  const box = document.createElement("div");
  box.innerHTML = drawConnectScreen();
  const shown = [box.textContent ?? "", ...[...box.querySelectorAll("[placeholder]")].map((el) => el.getAttribute("placeholder"))].join("");
  const missing = [...new Set(shown.match(/[\u2e80-\u9fff\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef]/g))].filter(
    (c) => !FIRST_SCREEN_CJK.includes(c),
  );
  expect(missing, "run scripts/cjk-face.sh to bring the face up to date").toEqual([]);
});
