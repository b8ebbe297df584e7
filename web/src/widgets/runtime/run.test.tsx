import { fireEvent } from "@testing-library/dom";
import { afterEach, describe, expect, test, vi } from "vitest";
import { PAID_WIDGET_CODE } from "../../demo/records";
import { TEMPLATES } from "../editors/templates";
import { benchData } from "./bench";
import type { FramePayload, ThemeSnapshot } from "./document";
import { STOPPED, startFrame } from "./run";
import { translateCode } from "./translate";

const theme: ThemeSnapshot = {
  scheme: "light",
  panel: "#fff",
  panel3: "#eee",
  bg: "#fafafa",
  line: "#ddd",
  text2: "#333",
  text: "#111",
  muted: "#777",
  accent: "#36c",
  ok: "#2a2",
  warn: "#c80",
  down: "#c22",
  series: ["#36c", "#c63", "#3a6", "#a3c", "#c3a", "#6ac", "#ac6", "#999"],
};

const data = {
  ...benchData(3, 48),
  rows: [{ label: "甲", value: 3 }],
  breakdown: { step: 3600, from: 1_700_000_000, sources: [{ project: "prj_a", label: "甲", values: [1, 2, 3] }] },
};

const roots: HTMLElement[] = [];
afterEach(() => {
  for (const r of roots.splice(0)) r.remove();
});

function mount(code: string, unguarded = false) {
  const root = document.body.appendChild(document.createElement("div"));
  roots.push(root);
  const results: string[] = [];
  const t = translateCode(code, !unguarded);
  const compiled = t.ok ? { js: t.js, failure: "" } : { js: "", failure: t.error };
  const payload: FramePayload = { ...compiled, page: false, data, theme, title: "组件", unit: "次", height: 120, unguarded };
  startFrame(payload, root, (m) => {
    if (m.type === "widget-result") results.push(m.error as string);
  });
  return { root, results };
}

// Stopped code throws where it stands; those reports are what the frame's own handlers see.
const swallow = (e: ErrorEvent) => {
  if (String(e.message).includes("运行超过 1 秒")) e.preventDefault();
};

describe("runaway display code is stopped", () => {
  const widget = (body: string, extra = "") => `${extra}
function Widget({ ctx }) {
${body}
  return <div>画好了</div>;
}`;
  const nested = (head: string) => `${head} { ${head} { ${head} { n++; } } }`;
  test.each<[string, string, string?]>([
    ["for", widget("for (;;) {}")],
    ["for with a statement body", widget("let n = 0; for (;;) n++;")],
    ["for…of", widget(`let n = 0; const xs = Array.from({ length: 2000 }, (_, i) => i); ${nested("for (const a of xs)")}`)],
    ["for…in", widget(`let n = 0; const o = Object.fromEntries(Array.from({ length: 2000 }, (_, i) => ["k" + i, i])); ${nested("for (const a in o)")}`)],
    ["while", widget("while (true) {}")],
    ["do…while", widget("let n = 0; do { n++; } while (n >= 0);")],
    ["recursion", widget("fib(60);", "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }")],
    ["a loop that catches its own stop", widget("for (;;) { try { while (true) {} } catch (e) {} }")],
    ["recursion through an arrow with an expression body", widget("const fib = (n) => (n < 2 ? n : fib(n - 1) + fib(n - 2)); fib(60);")],
    ["recursion through a method", widget("const o = { fib(n) { return n < 2 ? n : o.fib(n - 1) + o.fib(n - 2); } }; o.fib(60);")],
    ["nested for…of with statement bodies", widget("let n = 0; const xs = Array.from({ length: 2000 }, (_, i) => i); for (const a of xs) for (const b of xs) for (const c of xs) n++;")],
    ["a loop that catches its stop without a binding", widget("for (;;) { try { while (true) {} } catch {} }")],
    ["a loop inside a template substitution", widget("const s = `${(() => { while (true) {} })()}`;")],
    ["a loop at the top of the code", "let n = 0; while (n >= 0) n++;\nfunction Widget() { return null; }"],
    ["a loop in an effect", widget("React.useEffect(() => { for (;;) {} }, []);")],
    ["a loop in a timer callback", widget("React.useEffect(() => { setTimeout(() => { while (true) {} }, 5); }, []);")],
    ["a loop in an interval callback", widget("React.useEffect(() => { const id = setInterval(() => { for (;;) {} }, 5); return () => clearInterval(id); }, []);")],
    ["a loop in an animation frame", widget("React.useEffect(() => { requestAnimationFrame(() => { while (true) {} }); }, []);")],
    ["a loop in Array.prototype.map", widget("[1, 2, 3].map((x) => { while (x > 0) x++; return x; });")],
    ["a loop in a click handler", `function Widget() { return <button onClick={() => { for (;;) {} }}>点我</button>; }`, "点我"],
  ])("%s", async (_name, code, click) => {
    window.addEventListener("error", swallow);
    try {
      const { root, results } = mount(code);
      if (click) {
        await vi.waitFor(() => expect(root.querySelector("button")).not.toBeNull());
        fireEvent.click(root.querySelector("button")!);
      }
      await vi.waitFor(() => expect(root.textContent).toBe(STOPPED), { timeout: 5000 });
      // Reported once, as any failed render is.
      await vi.waitFor(() => expect(results.filter((r) => r === STOPPED)).toEqual([STOPPED]));
      expect(STOPPED).toBe("组件运行出错：运行超过 1 秒，已停止");
    } finally {
      window.removeEventListener("error", swallow);
    }
  });
});

describe("ordinary display code draws as it did without guards", () => {
  test.each<[string, string]>([
    ...TEMPLATES.map((t): [string, string] => ["template " + t.name, t.code]),
    ["the demo's paid-conversion widget", PAID_WIDGET_CODE],
    [
      "type annotations and a generic helper",
      `type Row = { label: string; v: number };
function top<T extends Row>(rows: T[], n: number): T[] { return [...rows].sort((a, b) => b.v - a.v).slice(0, n); }
function Widget({ ctx }: { ctx: any }) {
  const rows: Row[] = ctx.lines[0].points.map((p: { v: number }, i: number) => ({ label: "第" + i, v: p.v }));
  let sum = 0;
  for (const r of rows) sum += r.v;
  return <ul>{top(rows, 3).map((r) => <li key={r.label}>{r.label}:{ctx.fmt(r.v, 1)}</li>)}<li>{ctx.fmt(sum)}</li></ul>;
}`,
    ],
    ["\"use strict\" and a class", `"use strict";\nclass Box { constructor(v) { this.v = v; } get twice() { return this.v * 2; } }\nfunction Widget() { return <b>{new Box(21).twice}</b>; }`],
  ])("%s", async (_name, code) => {
    const plain = mount(code, true);
    const guarded = mount(code);
    await vi.waitFor(() => expect([plain.results, guarded.results]).toEqual([[""], [""]]));
    expect(guarded.root.innerHTML).not.toBe("");
    // Element ids differ between roots; nothing else may.
    const html = (el: HTMLElement) => el.innerHTML.replace(/_r_[0-9a-z]+_/g, "_id_");
    expect(html(guarded.root)).toBe(html(plain.root));
  });
});

describe("failing display code is shown and reported once", () => {
  test.each<[string, string, string]>([
    ["a render that throws", "function Widget() { throw new Error('坏了'); }", "组件运行出错：坏了"],
    ["a child that throws", "function Bad() { throw new Error('子组件坏了'); }\nfunction Widget() { return <div><Bad /></div>; }", "组件运行出错：子组件坏了"],
    ["an effect that throws", "function Widget() { React.useEffect(() => { throw new Error('副作用坏了'); }, []); return <b>好</b>; }", "组件运行出错：副作用坏了"],
    ["no Widget", "const notAWidget = 1;", "代码中没有找到 function Widget({ ctx })"],
  ])("%s", async (name, code, error) => {
    // An effect runs after the drawing, which counts as rendered until the effect fails.
    const effect = name.includes("effect");
    const { root, results } = mount(code);
    await vi.waitFor(() => expect(root.textContent).toBe(error));
    await vi.waitFor(() => expect(results).toEqual(effect ? ["", error] : [error]));
  });
});
