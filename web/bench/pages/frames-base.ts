// The widget board's floor: 12 sandboxed inline frames that each draw one line and report.
import { insertFrames } from "./frames";
import { now } from "./measure";

const DOC =
  "<!doctype html><html><body><div id=r></div><script>" +
  "document.getElementById('r').textContent='12.3%';parent.postMessage('done','*');" +
  "</script></body></html>";

(window as any).benchWidgets = () =>
  new Promise<{ ms: number; errors: string[] }>((resolve) => {
    let left = 12;
    const t0 = now();
    addEventListener("message", (e) => {
      if (e.data === "done" && --left === 0) resolve({ ms: now() - t0, errors: [] });
    });
    insertFrames(DOC);
  });
