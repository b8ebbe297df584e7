// The frame's program: compiles the display code under its time guard, draws it and tells the
// page how it went. Kept apart from the entry so it can run against any root element.
import * as React from "react";
import { Component, useLayoutEffect, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { formatNumber } from "../../foundation/display/format";
import { Gauge, type GaugeProps } from "../../infrastructure/charts/Gauge";
import { HourlyRunBars, type HourlyRunBarsProps } from "../../infrastructure/charts/HourlyRunBars";
import { Sparkline, type SparklineProps } from "../../foundation/display/charts/Sparkline";
import { TimeChart } from "../../foundation/display/charts/TimeChart";
import { evaluateWidget, messageOf, RUN_FAILED, type Compiled } from "./compile";
import { deriveCtx } from "./ctx";
import type { FramePayload } from "./document";
import { makeClock, RunTooLong, TOO_LONG } from "./clock";

export type Post = (message: Record<string, unknown>, transfer?: Transferable[]) => void;

// The chart components with the defaults display code expects.
const components = {
  Sparkline: (p: SparklineProps) => <Sparkline height={34} fill {...p} />,
  TimeChart,
  Gauge: (p: GaugeProps) => <Gauge {...p} />,
  HourBars: (p: HourlyRunBarsProps) => <HourlyRunBars height={46} {...p} />,
};

const fmt = (value: unknown, decimals?: number) =>
  formatNumber(typeof value === "number" ? value : value === null || value === undefined || value === "" ? null : Number(value), decimals);

export const STOPPED = RUN_FAILED + TOO_LONG;

/** Runs the payload's code in `rootEl`; `post` carries messages to the page. */
export function startFrame(payload: FramePayload, rootEl: HTMLElement, post: Post, win: Window = window) {
  const theme = payload.theme;
  const report = (error: string) => post({ type: "widget-result", error });

  // Stopped code is reported once, however many places its error surfaces in.
  let stopShown = false;
  const showStopped = () => {
    if (stopShown) return;
    stopShown = true;
    // Taking the code's tree down runs its cleanups, which now throw; the tree goes either way.
    try {
      show(<div className="error">{STOPPED}</div>);
    } catch {}
    if (rootEl.textContent !== STOPPED) {
      const box = rootEl.ownerDocument.createElement("div");
      box.className = "error";
      box.textContent = STOPPED;
      rootEl.replaceChildren(box);
    }
    report(STOPPED);
  };
  const clock = makeClock(() => setTimeout(showStopped));

  // Timers handed to the code: once it is stopped their callbacks no longer run, and the stop
  // itself does not surface again as an uncaught error.
  type Callback = (...args: unknown[]) => unknown;
  const quiet = (cb: unknown) =>
    typeof cb !== "function"
      ? cb
      : (...args: unknown[]) => {
          if (clock.stopped()) return;
          try {
            (cb as Callback)(...args);
          } catch (err) {
            if (!(err instanceof RunTooLong)) throw err;
          }
        };
  const timers = {
    setTimeout: (cb: unknown, ms?: number, ...args: unknown[]) => win.setTimeout(quiet(cb) as TimerHandler, ms, ...args),
    setInterval: (cb: unknown, ms?: number, ...args: unknown[]) => {
      const run = quiet(cb);
      const id = win.setInterval(
        typeof run === "function" ? (...a: unknown[]) => (clock.stopped() ? win.clearInterval(id) : (run as Callback)(...a)) : (run as TimerHandler),
        ms,
        ...args,
      );
      return id;
    },
    requestAnimationFrame: (cb: FrameRequestCallback) => win.requestAnimationFrame(quiet(cb) as FrameRequestCallback),
  };

  // Once stopped, the stop is shown and reported by itself, from a task of its own.
  win.addEventListener("error", (e) => {
    if (!clock.stopped()) report(e.message || String(e.error));
  });
  win.addEventListener("unhandledrejection", (e) => {
    if (!clock.stopped()) report(messageOf(e.reason));
  });

  const makeCtx = (data: unknown) => ({
    ...deriveCtx({ data, title: payload.title, unit: payload.unit, height: payload.height ?? undefined }),
    fmt,
    theme,
    ...components,
  });

  class Guard extends Component<{ children: ReactNode }, { error: string | null }> {
    state = { error: null as string | null };
    static getDerivedStateFromError(err: unknown) {
      return { error: RUN_FAILED + messageOf(err) };
    }
    // The error comes from the argument: some runtimes call this before the new state is set.
    componentDidCatch(err: unknown) {
      failed = true;
      if (!clock.stopped()) report(RUN_FAILED + messageOf(err));
    }
    render() {
      return this.state.error ? <div className="error">{this.state.error}</div> : this.props.children;
    }
  }

  // The outermost element stays for the frame's life: cleanups that run after the stop (the
  // frame's runtime defers some past the unmount) end here instead of escaping as uncaught.
  class Shell extends Component<{ children: ReactNode }, { caught: boolean }> {
    state = { caught: false };
    static getDerivedStateFromError() {
      return { caught: true };
    }
    componentDidCatch(err: unknown) {
      if (!clock.stopped()) report(RUN_FAILED + messageOf(err));
    }
    render() {
      // Caught while running: what failed is not drawn again.
      return this.state.caught && !clock.stopped() ? null : this.props.children;
    }
  }
  const show = (node: ReactNode) => root.render(<Shell>{node}</Shell>);

  // Reported from the commit itself: passive effects wait for a painted frame. The frame's
  // runtime commits this effect even when a child failed, so a caught error rules it out.
  let succeeded = false;
  let failed = false;
  function Rendered({ children }: { children: ReactNode }) {
    useLayoutEffect(() => {
      if (succeeded || failed) return;
      succeeded = true;
      report("");
    }, []);
    return <>{children}</>;
  }

  const root = createRoot(rootEl);
  const compiled: Compiled = payload.failure
    ? { ok: false, error: payload.failure }
    : evaluateWidget(payload.js ?? "", React, payload.unguarded ? undefined : { tick: clock.tick, timers });

  const draw = (data: unknown) => {
    if (!compiled.ok || clock.stopped()) return;
    const Widget = compiled.Widget as React.ComponentType<{ ctx: unknown }>;
    show(
      <Guard>
        <Rendered>
          <Widget ctx={makeCtx(data)} />
        </Rendered>
      </Guard>,
    );
  };

  if (!compiled.ok) {
    if (!clock.stopped()) {
      show(<div className="error">{compiled.error}</div>);
      report(compiled.error);
    }
  } else if (payload.page) {
    // The board page keeps its frame and takes every new data through the port.
    const channel = new MessageChannel();
    channel.port1.onmessage = (e) => draw(e.data);
    post({ type: "board-ready" }, [channel.port2]);
  } else {
    draw(payload.data);
  }
}
