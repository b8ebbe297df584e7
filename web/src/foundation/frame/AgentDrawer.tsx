import { useEffect, type ComponentType } from "react";
import { createPortal } from "react-dom";

export type AgentDrawerContentProps = { projectId: string | null; projectName: string | null; onClose: () => void };

export function AgentDrawer({
  open,
  onClose,
  projectId,
  projectName,
  Content,
}: {
  open: boolean;
  onClose: () => void;
  projectId: string | null;
  projectName: string | null;
  Content: ComponentType<AgentDrawerContentProps>;
}) {
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      // An open dialog inside the drawer handles its own Escape first.
      if (e.key === "Escape" && !e.defaultPrevented && !document.querySelector(".cv-dialog-layer")) onClose();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [open, onClose]);

  if (!open) return null;
  return createPortal(
    <>
      <div className="cv-drawer-layer" onClick={onClose} aria-hidden="true" />
      <aside className="cv-drawer" role="dialog" aria-modal="true" aria-label="Agent">
        {/* One chat per scope: another project starts a fresh view. */}
        <Content key={projectId ?? ""} projectId={projectId} projectName={projectName} onClose={onClose} />
      </aside>
    </>,
    document.body,
  );
}
