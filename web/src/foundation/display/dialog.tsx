import { useCallback, useEffect, useId, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { X } from "lucide-react";

// Open dialogs, innermost last: Escape closes only the top one.
const stack: string[] = [];

export function Dialog({
  open = true,
  title,
  children,
  footer,
  wide,
  onClose,
  dismissible = true,
  className,
}: {
  open?: boolean;
  title: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  wide?: boolean;
  onClose: () => void;
  // False while the dialog must stay (a busy step): Escape and outside presses are ignored.
  dismissible?: boolean;
  className?: string;
}) {
  const id = useId();
  const boxRef = useRef<HTMLDivElement>(null);
  const pressStartedOutside = useRef(false);
  const closeRef = useRef(onClose);
  const dismissibleRef = useRef(dismissible);
  closeRef.current = onClose;
  dismissibleRef.current = dismissible;

  useEffect(() => {
    if (!open) return;
    stack.push(id);
    const previous = document.activeElement as HTMLElement | null;
    boxRef.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || stack[stack.length - 1] !== id) return;
      if (!dismissibleRef.current) return;
      e.stopPropagation();
      closeRef.current();
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      const at = stack.lastIndexOf(id);
      if (at >= 0) stack.splice(at, 1);
      if (previous && document.contains(previous)) previous.focus?.();
    };
  }, [open, id]);

  if (!open) return null;

  return createPortal(
    <div
      className="cv-dialog-layer"
      // A drag that starts inside the box and ends on the layer must not close it.
      onMouseDown={(e) => {
        pressStartedOutside.current = e.target === e.currentTarget;
      }}
      onClick={(e) => {
        if (e.target === e.currentTarget && pressStartedOutside.current && dismissible) onClose();
        pressStartedOutside.current = false;
      }}
    >
      <div
        ref={boxRef}
        className={`cv-dialog${wide ? " cv-dialog-wide" : ""}${className ? ` ${className}` : ""}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${id}-title`}
        tabIndex={-1}
      >
        <div className="cv-dialog-head">
          <h2 id={`${id}-title`} className="cv-dialog-title">
            {title}
          </h2>
          <button type="button" className="cv-icon-btn" aria-label="关闭" title="关闭" onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </div>
        <div className="cv-dialog-body">{children}</div>
        {footer ? <div className="cv-dialog-foot">{footer}</div> : null}
      </div>
    </div>,
    document.body,
  );
}

/** A yes-or-no question in the page's own dialog; the browser's confirm() is never used. */
export function ConfirmDialog({
  title,
  question,
  action,
  danger = true,
  onConfirm,
  onClose,
}: {
  title: ReactNode;
  question: ReactNode;
  /** The confirming button's label. */
  action: string;
  danger?: boolean;
  onConfirm: () => void;
  onClose: () => void;
}) {
  return (
    <Dialog
      title={title}
      onClose={onClose}
      className="cv-confirm"
      footer={
        <>
          <button type="button" className="cv-btn" onClick={onClose}>
            取消
          </button>
          <button
            type="button"
            className={`cv-btn cv-btn-primary${danger ? " cv-btn-danger-solid" : ""}`}
            onClick={() => {
              onConfirm();
              onClose();
            }}
          >
            {action}
          </button>
        </>
      }
    >
      <p>{question}</p>
    </Dialog>
  );
}

export type ConfirmQuestion = { title: string; question: ReactNode; action: string; danger?: boolean };

/**
 * ask() opens the confirmation and resolves true on the confirming button, false on any
 * other way out; render `dialog` where the component renders.
 */
export function useConfirm() {
  const [open, setOpen] = useState<(ConfirmQuestion & { answer: (yes: boolean) => void }) | null>(null);
  const ask = useCallback(
    (q: ConfirmQuestion) =>
      new Promise<boolean>((resolve) => {
        setOpen({ ...q, answer: resolve });
      }),
    [],
  );
  const dialog = open ? (
    <ConfirmDialog
      title={open.title}
      question={open.question}
      action={open.action}
      danger={open.danger}
      onConfirm={() => open.answer(true)}
      onClose={() => {
        open.answer(false);
        setOpen(null);
      }}
    />
  ) : null;
  return { ask, dialog };
}
