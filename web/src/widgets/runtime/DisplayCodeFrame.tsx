// The sandboxed frame that runs display code. The code runs with an opaque origin and a policy
// that forbids every request; the page hears from it only through counted messages.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { errorMessage } from "../../foundation/display/errorLine";
import {
  INITIAL_REPORTED_HEIGHT,
  PAGE_TITLE,
  RESULT_LIMIT,
  WIDGET_TITLE,
  frameDocument,
  frameHeight,
  readFrameMessage,
} from "./document";
import { loadRuntime, loadedRuntime, type Runtime } from "./loader";
import { isPaused, onResume, PAUSED_TEXT, RESUME_LABEL, resume } from "./safeMode";
import { useThemeSnapshot } from "./theme";
import "./paused.css";

export type DisplayCodeFrameProps = {
  /** The display source (JSX defining `Widget`). */
  code: string;
  /** The widget's data; in page mode the board data, delivered through the message port. */
  data?: unknown;
  title?: string;
  unit?: string;
  /** Requested content height in px. */
  height?: number | null;
  /** Whole-page mode: the frame stays while new data arrives through its port. */
  page?: boolean;
  /** The empty text once the code rendered, else an error text of at most 300 characters. */
  onResult?: (error: string) => void;
  className?: string;
  /** Runs the code without its time guards; only for measuring what they cost. */
  unguarded?: boolean;
};

const LOAD_FAILED = "组件运行环境加载失败：";

// Frames waiting for the runtime. They hear of it through one store, so every frame of a board
// is drawn in the task the runtime arrives in, not in a render scheduled after it.
const waiting = new Set<() => void>();
let watched: Promise<Runtime> | null = null;
function onRuntime(listener: () => void) {
  waiting.add(listener);
  if (!loadedRuntime()) {
    const pending = loadRuntime();
    if (pending !== watched) {
      watched = pending;
      const tell = () => {
        if (watched === pending) watched = null;
        for (const l of [...waiting]) l();
      };
      pending.then(tell, tell);
    }
  }
  return () => {
    waiting.delete(listener);
  };
}

function useRuntime(): { runtime: Runtime | null; error: string | null } {
  const runtime = useSyncExternalStore(onRuntime, loadedRuntime);
  const [error, setError] = useState<string | null>(null);
  // Asked for from the first render: the effect below would wait for a painted frame first.
  const pending = runtime || error ? null : loadRuntime();
  useEffect(() => {
    if (!pending) return;
    let live = true;
    pending.catch((err) => live && setError(LOAD_FAILED + errorMessage(err)));
    return () => {
      live = false;
    };
  }, [pending]);
  return { runtime, error };
}

const jsonKey = (v: unknown) => {
  try {
    return JSON.stringify(v ?? null);
  } catch {
    return String(Math.random());
  }
};

export function DisplayCodeFrame(props: DisplayCodeFrameProps) {
  const key = props.code + "\0" + (props.title ?? "");
  const paused = useSyncExternalStore(onResume, () => isPaused(key));
  if (!paused) return <RunningFrame {...props} />;
  const requested = typeof props.height === "number" && Number.isFinite(props.height) ? props.height : null;
  return (
    <div
      className={"cv-dcf-paused" + (props.className ? " " + props.className : "")}
      role="status"
      style={{ height: frameHeight(requested ?? INITIAL_REPORTED_HEIGHT, requested, !!props.page) }}
    >
      <span>{PAUSED_TEXT}</span>
      <button type="button" className="cv-btn" onClick={() => resume(key)}>
        {RESUME_LABEL}
      </button>
    </div>
  );
}

function RunningFrame({ code, data, title = "", unit = "", height, page = false, onResult, className, unguarded }: DisplayCodeFrameProps) {
  const { runtime, error: loadError } = useRuntime();
  const theme = useThemeSnapshot();
  const frame = useRef<HTMLIFrameElement>(null);
  const [reported, setReported] = useState(INITIAL_REPORTED_HEIGHT);
  const requested = typeof height === "number" && Number.isFinite(height) ? height : null;

  const resultRef = useRef(onResult);
  resultRef.current = onResult;
  const dataRef = useRef(data);
  dataRef.current = data;
  const port = useRef<MessagePort | null>(null);

  const dataKey = jsonKey(data);
  // Outside page mode new data means a new document; in page mode it travels through the port.
  const docData = page ? null : dataKey;
  const srcDoc = useMemo(() => {
    if (!runtime) return "";
    const prepared = runtime.prepare(code, !unguarded);
    const data = page ? {} : (JSON.parse(docData ?? "null") ?? {});
    const compiled = prepared.ok ? { js: prepared.js, failure: "" } : { js: "", failure: prepared.error };
    return frameDocument({ ...compiled, page, data, theme, title, unit, height: requested, unguarded }, runtime);
  }, [runtime, code, page, docData, theme, title, unit, requested, unguarded]);

  // Listening from the commit itself: a fast frame may post its first height before passive effects run.
  useLayoutEffect(() => {
    const onMessage = (e: MessageEvent) => {
      const msg = readFrameMessage(e, frame.current?.contentWindow, page);
      if (!msg) return;
      if (msg.type === "widget-result") resultRef.current?.(msg.error);
      else if (msg.type === "widget-height") setReported(msg.height);
      else {
        port.current?.close();
        port.current = msg.port;
        msg.port.postMessage(dataRef.current ?? {});
      }
    };
    window.addEventListener("message", onMessage);
    return () => window.removeEventListener("message", onMessage);
  }, [page]);

  // Page mode: every change of the data goes to the running frame.
  useEffect(() => {
    if (page) port.current?.postMessage(dataRef.current ?? {});
  }, [page, dataKey]);

  useEffect(
    () => () => {
      port.current?.close();
      port.current = null;
    },
    [],
  );

  useEffect(() => {
    if (loadError) resultRef.current?.(loadError.slice(0, RESULT_LIMIT));
  }, [loadError]);

  const shown = frameHeight(reported, requested, page);
  if (loadError) {
    return (
      <div className={"cv-dcf-error" + (className ? " " + className : "")} role="alert">
        {loadError}
      </div>
    );
  }
  if (!runtime) {
    return (
      <div
        className={"cv-dcf-wait cv-skel" + (className ? " " + className : "")}
        role="status"
        aria-busy="true"
        aria-label="正在加载组件"
        style={{ height: requested ?? INITIAL_REPORTED_HEIGHT }}
      />
    );
  }
  return (
    <iframe
      // A new document gets a new element: navigating the old one would add a history entry.
      key={srcDoc}
      ref={frame}
      className={"cv-dcf" + (className ? " " + className : "")}
      title={page ? PAGE_TITLE : WIDGET_TITLE}
      sandbox="allow-scripts"
      referrerPolicy="no-referrer"
      srcDoc={srcDoc}
      // The frame's colour scheme matches the page's, else its canvas would not be transparent.
      style={{ display: "block", width: "100%", height: shown, border: 0, background: "transparent", colorScheme: theme.scheme }}
    />
  );
}
