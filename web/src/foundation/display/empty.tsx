import type { ReactNode } from "react";

export function EmptyState({
  icon,
  title,
  text,
  action,
}: {
  icon?: ReactNode;
  title: ReactNode;
  text?: ReactNode;
  action?: ReactNode;
}) {
  return (
    <div className="cv-empty">
      {icon ? <div className="cv-empty-icon" aria-hidden="true">{icon}</div> : null}
      <div className="cv-empty-title">{title}</div>
      {text ? <div className="cv-empty-text">{text}</div> : null}
      {action ? <div className="cv-empty-action">{action}</div> : null}
    </div>
  );
}
