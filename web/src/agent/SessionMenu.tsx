// The small rename/delete dialog anchored to a history entry's manage button.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { Loader2, PencilLine, Trash2 } from "lucide-react";
import type { SessionSummary } from "./types";

/** Below the button with a 5 px gap, or above when it would come within 12 px of the bottom. */
export function placeMenu(
  button: { top: number; bottom: number; right: number },
  box: { width: number; height: number },
  view: { width: number; height: number },
): { top: number; left: number } {
  let top = button.bottom + 5;
  if (top + box.height > view.height - 12) top = button.top - 5 - box.height;
  top = Math.max(8, Math.min(top, view.height - 8 - box.height));
  const left = Math.max(8, Math.min(button.right - box.width, view.width - 8 - box.width));
  return { top, left };
}

type Mode = "menu" | "rename" | "delete";

export function SessionMenu({
  anchor,
  session,
  onClose,
  onRename,
  onDelete,
}: {
  anchor: HTMLElement;
  session: SessionSummary;
  onClose: () => void;
  onRename: (title: string) => Promise<boolean>;
  onDelete: () => Promise<boolean>;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [mode, setMode] = useState<Mode>("menu");
  const [title, setTitle] = useState(session.title);
  const [working, setWorking] = useState(false);
  const [pos, setPos] = useState<{ top: number; left: number } | null>(null);
  const workingRef = useRef(false);
  workingRef.current = working;

  const place = useCallback(() => {
    const el = box.current;
    if (!el) return;
    const r = anchor.getBoundingClientRect();
    setPos(placeMenu(r, { width: el.offsetWidth, height: el.offsetHeight }, { width: window.innerWidth, height: window.innerHeight }));
  }, [anchor]);
  useLayoutEffect(place, [place, mode]);
  useEffect(() => {
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [place]);

  const close = useCallback(
    (refocus: boolean) => {
      if (workingRef.current) return;
      onClose();
      if (refocus) anchor.focus();
    },
    [anchor, onClose],
  );

  useEffect(() => {
    const outside = (e: Event) => {
      const t = e.target as Node | null;
      if (!t || box.current?.contains(t) || anchor.contains(t)) return;
      close(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      // Handled here, so the drawer or a full-screen chat around it stays.
      e.preventDefault();
      e.stopPropagation();
      close(true);
    };
    document.addEventListener("pointerdown", outside, true);
    document.addEventListener("focusin", outside, true);
    document.addEventListener("scroll", outside, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("pointerdown", outside, true);
      document.removeEventListener("focusin", outside, true);
      document.removeEventListener("scroll", outside, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [anchor, close]);

  const trimmed = title.trim();
  const canSave = !!trimmed && trimmed !== session.title && !working;
  const run = async (action: () => Promise<boolean>) => {
    setWorking(true);
    workingRef.current = true;
    const ok = await action();
    setWorking(false);
    workingRef.current = false;
    if (ok) onClose();
  };
  const save = () => {
    if (canSave) void run(() => onRename(trimmed));
  };

  return createPortal(
    <div
      ref={box}
      className="cv-session-menu"
      role="dialog"
      aria-label={mode === "delete" ? "删除对话" : mode === "rename" ? "重命名" : "重命名或删除"}
      style={pos ? { top: pos.top, left: pos.left } : { visibility: "hidden", top: 0, left: 0 }}
    >
      {mode === "menu" ? (
        <div className="cv-session-menu-list" role="menu">
          <button type="button" role="menuitem" className="cv-session-menu-item" autoFocus onClick={() => setMode("rename")}>
            <PencilLine size={14} aria-hidden="true" /> 重命名
          </button>
          <button type="button" role="menuitem" className="cv-session-menu-item cv-session-menu-danger" onClick={() => setMode("delete")}>
            <Trash2 size={14} aria-hidden="true" /> 删除对话
          </button>
        </div>
      ) : mode === "rename" ? (
        <div className="cv-session-menu-form">
          <label className="cv-field">
            <span className="cv-field-label">会话标题</span>
            <input
              className="cv-input"
              maxLength={100}
              placeholder="输入新标题"
              value={title}
              autoFocus
              disabled={working}
              onFocus={(e) => e.currentTarget.select()}
              onChange={(e) => setTitle(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.nativeEvent.isComposing) {
                  e.preventDefault();
                  save();
                }
              }}
            />
          </label>
          <div className="cv-session-menu-actions">
            <button type="button" className="cv-btn cv-btn-sm" disabled={working} onClick={() => close(true)}>
              取消
            </button>
            <button type="button" className="cv-btn cv-btn-primary cv-btn-sm" disabled={!canSave} onClick={save}>
              {working ? <Loader2 size={14} className="cv-spin" aria-hidden="true" /> : null}
              保存
            </button>
          </div>
        </div>
      ) : (
        <div className="cv-session-menu-form">
          <p className="cv-session-menu-question">删除这段对话？</p>
          <p className="cv-muted cv-session-menu-text">会停止当前任务，记录无法恢复。</p>
          <div className="cv-session-menu-actions">
            <button type="button" className="cv-btn cv-btn-sm" disabled={working} onClick={() => close(true)}>
              取消
            </button>
            <button type="button" className="cv-btn cv-btn-danger cv-btn-sm" autoFocus disabled={working} onClick={() => void run(onDelete)}>
              {working ? <Loader2 size={14} className="cv-spin" aria-hidden="true" /> : null}
              确认删除
            </button>
          </div>
        </div>
      )}
    </div>,
    document.body,
  );
}
