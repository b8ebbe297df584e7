import { useEffect, useId, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { AlertCircle, CheckCircle2, Download, Loader2, RotateCw } from "lucide-react";
import { host as currentHost } from "./current";
import type { HostRuntime } from "./runtime";
import {
  createUpdateController,
  describeUpdate,
  type UpdateButton,
  type UpdateController,
  type UpdateState,
  type UpdateTimers,
} from "./update";

type Props = { host?: HostRuntime; timers?: UpdateTimers };

// Desktop host and Android only; renders nothing (and checks nothing) elsewhere.
export function UpdateDialog({ host = currentHost, timers }: Props) {
  const [controller, setController] = useState<UpdateController | null>(null);
  const [shown, setShown] = useState<UpdateState | null>(null);

  useEffect(() => {
    if (!host.canUpdate) return;
    const c = createUpdateController({
      call: host.update,
      timers,
      events: host.win,
      visibility: host.win.document,
    });
    const off = c.subscribe(() => setShown(c.shown()));
    setController(c);
    c.start();
    return () => {
      off();
      c.dispose();
      setController(null);
      setShown(null);
    };
  }, [host, timers]);

  if (!controller || !shown || !host.canUpdate) return null;
  return (
    <UpdateBox
      state={shown}
      kind={host.info.kind === "android" ? "android" : "desktop"}
      version={host.info.version ?? ""}
      onButton={(b) => (b.does === "close" ? controller.close() : void controller.request(b.does))}
      onClose={controller.close}
    />
  );
}

const ICONS = {
  busy: <Loader2 className="cv-spin" aria-hidden="true" />,
  warn: <AlertCircle className="cv-update-warn" aria-hidden="true" />,
  download: <Download aria-hidden="true" />,
  done: <CheckCircle2 aria-hidden="true" />,
};

type BoxProps = {
  state: UpdateState;
  kind: "desktop" | "android";
  version: string;
  onButton(button: UpdateButton): void;
  onClose(): void;
};

function UpdateBox({ state, kind, version, onButton, onClose }: BoxProps) {
  const view = describeUpdate(state, kind);
  const headingId = useId();
  const box = useRef<HTMLDivElement>(null);
  const busy = view.busy;

  // Escape closes unless the host is busy; listen on the window so it works
  // wherever focus sits.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      if (!busy) onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [busy, onClose]);

  // Take focus on open and give it back on close.
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    box.current?.focus();
    return () => before?.focus?.();
  }, []);

  // Keep Tab inside the modal box.
  const trapTab = (e: ReactKeyboardEvent) => {
    if (e.key !== "Tab" || !box.current) return;
    const items = [...box.current.querySelectorAll<HTMLElement>("button:not(:disabled)")];
    if (!items.length) {
      e.preventDefault();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const active = document.activeElement;
    if (e.shiftKey && (active === first || active === box.current)) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && active === last) {
      e.preventDefault();
      first.focus();
    }
  };

  return (
    <div className="cv-update-layer">
      <div
        ref={box}
        className="cv-update-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={headingId}
        aria-busy={busy || undefined}
        tabIndex={-1}
        onKeyDown={trapTab}
      >
        <div className="cv-update-head">
          <span className={"cv-update-icon cv-update-icon-" + view.icon}>{ICONS[view.icon]}</span>
          <div role="status" aria-live="polite">
            <h2 id={headingId} className="cv-update-heading">
              {view.heading}
            </h2>
          </div>
        </div>
        <p className="cv-update-version">
          {"Corvane " + version}
          {view.nextVersion && (
            <>
              {"　→　"}
              <b>{view.nextVersion}</b>
            </>
          )}
        </p>
        {view.text && <p className="cv-update-text">{view.text}</p>}
        {view.progress && (
          <div
            className="cv-update-bar"
            role="progressbar"
            aria-labelledby={headingId}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={view.progress.percent ?? undefined}
            data-indeterminate={view.progress.percent === null || undefined}
          >
            <span
              className="cv-update-bar-fill"
              style={view.progress.percent === null ? undefined : { width: view.progress.percent + "%" }}
            />
          </div>
        )}
        {view.downloadLine && (
          <div className="cv-update-progress-line">
            <span>{view.downloadLine.size}</span>
            {view.downloadLine.percent && <span className="cv-update-percent">{view.downloadLine.percent}</span>}
          </div>
        )}
        {view.buttons.length > 0 && (
          <div className="cv-update-actions">
            {view.buttons.map((b) => (
              <button
                key={b.label}
                type="button"
                className={b.primary ? "cv-btn cv-btn-primary" : "cv-btn"}
                onClick={() => onButton(b)}
              >
                {b.icon === "download" && <Download aria-hidden="true" />}
                {b.icon === "restart" && <RotateCw aria-hidden="true" />}
                {b.label}
              </button>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
