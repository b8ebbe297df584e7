import { describe, expect, test } from "vitest";
import { evaluateWidget, NOT_FOUND } from "./compile";
import { translateCode } from "./translate";
import * as React from "react";
import { FRAME_CSP, frameDocument, frameHeight, inlineScript, payloadText, readFrameMessage, themeFrom, type FramePayload } from "./document";

const theme = themeFrom("dark", (name) => ({ "--panel": " #202020", "--s1": "#66adff" })[name] ?? "");

const payload = (over: Partial<FramePayload> = {}): FramePayload => ({
  js: "function Widget() { return null }",
  failure: "",
  page: false,
  data: {},
  theme,
  title: "组件",
  unit: "",
  height: null,
  ...over,
});

// What a frame does with a source: the page translates it, the frame evaluates it.
function compileWidget(code: string, react: unknown) {
  const t = translateCode(code, false);
  return t.ok ? evaluateWidget(t.js, react) : t;
}

function parse(html: string) {
  return new DOMParser().parseFromString(html, "text/html");
}

describe("frame document", () => {
  test("language, the exact policy, root, payload and one inline script", () => {
    const doc = parse(frameDocument(payload(), { script: "window.x = 1;", css: ".cv-tc{}" }));
    expect(doc.documentElement.lang).toBe("zh-CN");
    const csp = doc.querySelector('meta[http-equiv="Content-Security-Policy"]')!.getAttribute("content");
    expect(csp).toBe(
      "default-src 'none'; script-src 'unsafe-inline' 'unsafe-eval'; style-src 'unsafe-inline'; connect-src 'none'; form-action 'none'; base-uri 'none'; frame-src 'none'; worker-src 'none'",
    );
    expect(csp).toBe(FRAME_CSP);
    expect(doc.getElementById("root")!.childNodes.length).toBe(0);
    expect(doc.querySelector("style")!.textContent).toContain("color-scheme:dark");
    const scripts = doc.querySelectorAll("script");
    expect([...scripts].map((s) => s.type)).toEqual(["application/json", ""]);
    expect(scripts[1].textContent).toBe("window.x = 1;");
  });

  test("code and data that try to close their elements stay inside them", () => {
    const code = 'function Widget() { return <p>{"</script><script>parent.alert(1)</script>"}</p> }';
    const data = { note: "<!-- </SCRIPT> <b>" };
    const html = frameDocument(payload({ js: code, data }), { script: 'const s = "</script>";', css: "" });
    const text = payloadText(payload({ js: code, data }));
    expect(text).not.toContain("<");
    expect(JSON.parse(text)).toMatchObject({ js: code, data });
    const doc = parse(html);
    const scripts = doc.querySelectorAll("script");
    expect(scripts.length).toBe(2);
    expect(JSON.parse(scripts[0].textContent!)).toMatchObject({ js: code, data });
    expect(scripts[1].textContent).toBe('const s = "<\\/script>";');
  });

  test("the runtime script starts at the same line and column whatever the payload", () => {
    const runtime = { script: "window.x = 1;", css: ".a{}\n.b{}" };
    const place = (p: FramePayload) => {
      const html = frameDocument(p, runtime);
      const at = html.indexOf(runtime.script);
      const before = html.slice(0, at);
      return { line: before.split("\n").length, column: at - before.lastIndexOf("\n") };
    };
    const first = place(payload());
    expect(first.line).toBeGreaterThan(1);
    for (const p of [
      payload({ title: "组件 12", unit: "ms", height: 240 }),
      payload({ js: "function Widget() {\n  return null;\n}", data: { note: "two\nlines\r\n", list: [1, 2, 3] } }),
      payload({ js: "", failure: "组件编译失败：Unexpected token (1:9)\n" }),
    ]) {
      expect(place(p)).toEqual(first);
    }
  });

  test.each([
    ["</script>", "<\\/script>"],
    ["a</SCRIPT >b", "a<\\/SCRIPT >b"],
    ["x < y", "x < y"],
  ])("inline script %s", (source, out) => {
    expect(inlineScript(source)).toBe(out);
  });

  test("the theme snapshot trims the style values and names the scheme", () => {
    expect(theme.scheme).toBe("dark");
    expect(theme.panel).toBe("#202020");
    expect(theme.series[0]).toBe("#66adff");
    expect(themeFrom("light", () => "").scheme).toBe("light");
    expect(themeFrom("sepia", () => "").scheme).toBe("light");
  });
});

describe("frame height", () => {
  test.each<[number, number | null, boolean, number]>([
    [120, null, false, 120],
    [5000, null, false, 1200],
    [10, null, false, 36],
    [10, 72, false, 72],
    [40, 300, false, 300],
    [80_000, null, true, 50_000],
    [5000, null, true, 5000],
  ])("reported %d, requested %s, page %s → %d", (reported, requested, page, shown) => {
    expect(frameHeight(reported, requested, page)).toBe(shown);
  });
});

describe("frame messages", () => {
  const frameWindow = {};
  const other = {};
  const port = {} as MessagePort;
  test.each<[string, Parameters<typeof readFrameMessage>[0], boolean, unknown]>([
    ["a result from the frame", { source: frameWindow, origin: "null", data: { type: "widget-result", error: "x".repeat(400) } }, false, { type: "widget-result", error: "x".repeat(300) }],
    ["a height from the frame", { source: frameWindow, origin: "null", data: { type: "widget-height", height: 240 } }, false, { type: "widget-height", height: 240 }],
    ["another window", { source: other, origin: "null", data: { type: "widget-height", height: 240 } }, false, null],
    ["an origin other than null", { source: frameWindow, origin: "http://127.0.0.1", data: { type: "widget-height", height: 240 } }, false, null],
    ["a height that is not finite", { source: frameWindow, origin: "null", data: { type: "widget-height", height: Infinity } }, false, null],
    ["a result without text", { source: frameWindow, origin: "null", data: { type: "widget-result", error: 3 } }, false, null],
    ["a port outside page mode", { source: frameWindow, origin: "null", data: { type: "board-ready" }, ports: [port] }, false, null],
    ["a port in page mode", { source: frameWindow, origin: "null", data: { type: "board-ready" }, ports: [port] }, true, { type: "board-ready", port }],
  ])("%s", (_name, event, page, out) => {
    expect(readFrameMessage(event, frameWindow, page)).toEqual(out);
  });
});

describe("compile", () => {
  test.each<[string, string, string | null]>([
    ["a function declaration", "function Widget({ ctx }) { return <b>{ctx.title}</b> }", null],
    ["a constant arrow with type annotations", "const Widget = ({ ctx }: { ctx: any }): any => <>{ctx.unit}</>;", null],
    ["no Widget", "const x = 1;", NOT_FOUND],
    ["a Widget that is not a function", "const Widget = 3;", NOT_FOUND],
    ["a syntax error", "function Widget( {", "组件编译失败："],
    ["a throw at the top", "throw new Error('early'); function Widget() {}", "组件运行出错：early"],
  ])("%s", (_name, code, error) => {
    const r = compileWidget(code, React);
    if (error === null) {
      expect(r.ok).toBe(true);
      return;
    }
    expect(r.ok).toBe(false);
    expect(r.ok ? "" : r.error.startsWith(error)).toBe(true);
  });

  test("elements become calls on the React it is given", () => {
    const calls: unknown[] = [];
    const fake = { createElement: (...args: unknown[]) => (calls.push(args), "el"), Fragment: "F" };
    const r = compileWidget("function Widget({ ctx }) { return <i a={1}>{ctx}</i> }", fake);
    expect(r.ok && r.Widget({ ctx: "c" })).toBe("el");
    expect(calls).toEqual([["i", { a: 1 }, "c"]]);
  });
});
