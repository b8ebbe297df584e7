// The runtime inside the display-code frame: built as its own script and inlined into the
// frame document, never loaded by the page itself.
import { themeVariables, type FramePayload } from "./document";
import { startFrame } from "./run";

function post(message: Record<string, unknown>, transfer?: Transferable[]) {
  // The parent's origin is not ours to know; nothing sent here is private.
  window.parent.postMessage(message, "*", transfer);
}

function readPayload(): FramePayload {
  const el = document.getElementById("payload");
  return JSON.parse(el?.textContent || "{}") as FramePayload;
}

const payload = readPayload();
const rootStyle = document.documentElement.style;
for (const [name, value] of themeVariables(payload.theme)) rootStyle.setProperty(name, value);
document.body.style.color = payload.theme.text;

const rootEl = document.getElementById("root")!;

let lastHeight = 0;
// While a frame out of view is still loading, its drawn tree can measure 0 and nothing tells it
// when layout has caught up: it looks again for a few seconds.
let retries = 0;
let retry: ReturnType<typeof setTimeout> | undefined;
function reportHeight() {
  const h = rootEl.scrollHeight;
  if (!h) {
    if (rootEl.firstChild && retry === undefined && retries++ < 100) {
      retry = setTimeout(() => {
        retry = undefined;
        reportHeight();
      }, 50);
    }
    return;
  }
  if (h === lastHeight) return;
  lastHeight = h;
  post({ type: "widget-height", height: h });
}
new ResizeObserver(reportHeight).observe(rootEl);
// A frame out of view gets no rendering updates, so the observer above stays silent until the
// card is scrolled to; changes to the tree are seen either way, the first draw's too.
new MutationObserver(reportHeight).observe(rootEl, { childList: true, subtree: true, attributes: true, characterData: true });
startFrame(payload, rootEl, post);
if (document.readyState === "complete") reportHeight();
else window.addEventListener("load", reportHeight);
