import { useId, type ReactNode } from "react";
import { SKELETON_LABELS } from "../foundation/display/skeleton";

/** One settings panel: icon, title, optional one-line description, then its content. */
export function Panel({
  icon,
  title,
  description,
  children,
  className,
}: {
  icon: ReactNode;
  title: string;
  description?: ReactNode;
  children?: ReactNode;
  className?: string;
}) {
  const id = useId();
  return (
    <section className={`cv-set-panel${className ? ` ${className}` : ""}`} aria-labelledby={id}>
      <div className="cv-set-panel-head">
        <span className="cv-set-panel-icon" aria-hidden="true">
          {icon}
        </span>
        <div className="cv-set-panel-titles">
          <h2 id={id} className="cv-set-panel-title">
            {title}
          </h2>
          {description ? <p className="cv-set-panel-desc">{description}</p> : null}
        </div>
      </div>
      {children}
    </section>
  );
}

/** A row of buttons acting as one choice. */
export function ChoiceGroup<T extends string | number>({
  label,
  options,
  value,
  onChange,
  disabled,
}: {
  label: string;
  options: readonly { value: T; label: string }[];
  value: T;
  onChange: (value: T) => void;
  disabled?: boolean;
}) {
  return (
    <div className="cv-choice" role="group" aria-label={label}>
      {options.map((o) => (
        <button
          key={String(o.value)}
          type="button"
          className="cv-choice-btn"
          aria-pressed={o.value === value}
          disabled={disabled}
          onClick={() => onChange(o.value)}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

/** A list skeleton of a given number of rows, announced like the shared one. */
export function RowsSkeleton({ rows }: { rows: number }) {
  return (
    <div className="cv-skeleton" role="status" aria-busy="true" aria-label={SKELETON_LABELS.list}>
      <div className="cv-skel-stack">
        {Array.from({ length: rows }, (_, i) => (
          <span key={i} className="cv-skel" style={{ height: 44, borderRadius: 10 }} />
        ))}
      </div>
    </div>
  );
}
