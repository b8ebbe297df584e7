// The board's floor under its frame design: 12 frames of the board's own document, each
// running the display runtime with code that draws nothing. The runtime chunk and the compile
// are done before the clock starts, so what is left is what every frame must pay to start.
import { loadRuntime } from "../../src/widgets/runtime/loader";
import { frameDocument, themeFrom } from "../../src/widgets/runtime/document";
import { insertFrames } from "./frames";
import { now } from "./measure";

const CODE = "function Widget({ ctx }) { return null; }";

(window as any).benchWidgets = async () => {
  const runtime = await loadRuntime();
  const prepared = runtime.prepare(CODE, true);
  if (!prepared.ok) return { ms: NaN, errors: [prepared.error] };
  const style = getComputedStyle(document.documentElement);
  const theme = themeFrom("light", (name) => style.getPropertyValue(name));
  const doc = frameDocument({ js: prepared.js, failure: "", page: false, data: {}, theme, title: "组件", unit: "", height: null }, runtime);
  return new Promise<{ ms: number; errors: string[] }>((resolve) => {
    const errors: string[] = [];
    let left = 12;
    const t0 = now();
    addEventListener("message", (e) => {
      if (e.data?.type !== "widget-result") return;
      if (e.data.error) errors.push(e.data.error);
      if (--left === 0) resolve({ ms: now() - t0, errors });
    });
    insertFrames(doc);
  });
};
