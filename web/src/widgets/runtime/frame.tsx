// The runtime inside the display-code frame: built as its own script and inlined into the
// frame document, never loaded by the page itself.
import * as React from "react";
import { Component, useEffect, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { formatNumber } from "../../foundation/display/format";
import { Gauge, type GaugeProps } from "../../infrastructure/charts/Gauge";
import { HourlyRunBars, type HourlyRunBarsProps } from "../../infrastructure/charts/HourlyRunBars";
import { Sparkline, type SparklineProps } from "../../foundation/display/charts/Sparkline";
import { TimeChart } from "../../foundation/display/charts/TimeChart";
import { compileWidget, RUN_FAILED } from "./compile";
import { deriveCtx } from "./ctx";
import { themeVariables, type FramePayload } from "./document";

function post(message: Record<string, unknown>, transfer?: Transferable[]) {
  // The parent's origin is not ours to know; nothing sent here is private.
  window.parent.postMessage(message, "*", transfer);
}

const report = (error: string) => post({ type: "widget-result", error });

function readPayload(): FramePayload {
  const el = document.getElementById("payload");
  return JSON.parse(el?.textContent || "{}") as FramePayload;
}

const payload = readPayload();
const theme = payload.theme;

const rootStyle = document.documentElement.style;
for (const [name, value] of themeVariables(theme)) rootStyle.setProperty(name, value);
document.body.style.color = theme.text;

window.addEventListener("error", (e) => report(e.message || String(e.error)));
window.addEventListener("unhandledrejection", (e) => {
  const r = e.reason;
  report(r instanceof Error ? r.message : String(r));
});

// The chart components with the defaults display code expects.
const components = {
  Sparkline: (p: SparklineProps) => <Sparkline height={34} fill {...p} />,
  TimeChart,
  Gauge: (p: GaugeProps) => <Gauge {...p} />,
  HourBars: (p: HourlyRunBarsProps) => <HourlyRunBars height={46} {...p} />,
};

const fmt = (value: unknown, decimals?: number) =>
  formatNumber(typeof value === "number" ? value : value === null || value === undefined || value === "" ? null : Number(value), decimals);

function makeCtx(data: unknown) {
  return {
    ...deriveCtx({ data, title: payload.title, unit: payload.unit, height: payload.height ?? undefined }),
    fmt,
    theme,
    ...components,
  };
}

class Guard extends Component<{ children: ReactNode }, { error: string | null }> {
  state = { error: null as string | null };
  static getDerivedStateFromError(err: unknown) {
    return { error: RUN_FAILED + (err instanceof Error ? err.message : String(err)) };
  }
  componentDidCatch() {
    if (this.state.error) report(this.state.error);
  }
  render() {
    return this.state.error ? <div className="error">{this.state.error}</div> : this.props.children;
  }
}

let succeeded = false;
function Rendered({ children }: { children: ReactNode }) {
  useEffect(() => {
    if (succeeded) return;
    succeeded = true;
    report("");
  }, []);
  return <>{children}</>;
}

const rootEl = document.getElementById("root")!;
const root = createRoot(rootEl);
const compiled = compileWidget(payload.code ?? "", React);

function draw(data: unknown) {
  if (!compiled.ok) return;
  const Widget = compiled.Widget as React.ComponentType<{ ctx: unknown }>;
  root.render(
    <Guard>
      <Rendered>
        <Widget ctx={makeCtx(data)} />
      </Rendered>
    </Guard>,
  );
}

if (!compiled.ok) {
  root.render(<div className="error">{compiled.error}</div>);
  report(compiled.error);
} else if (payload.page) {
  // The board page keeps its frame and takes every new data through the port.
  const channel = new MessageChannel();
  channel.port1.onmessage = (e) => draw(e.data);
  post({ type: "board-ready" }, [channel.port2]);
} else {
  draw(payload.data);
}

let lastHeight = 0;
function reportHeight() {
  const h = rootEl.scrollHeight;
  if (!h || h === lastHeight) return;
  lastHeight = h;
  post({ type: "widget-height", height: h });
}
new ResizeObserver(reportHeight).observe(rootEl);
if (document.readyState === "complete") reportHeight();
else window.addEventListener("load", reportHeight);
