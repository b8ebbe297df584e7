import type { ReactNode } from "react";

export type TabItem<T extends string> = { value: T; label: ReactNode; count?: number; icon?: ReactNode };

export function Tabs<T extends string>({
  tabs,
  value,
  onChange,
  label,
  className,
}: {
  tabs: readonly TabItem<T>[];
  value: T;
  onChange: (value: T) => void;
  label?: string;
  className?: string;
}) {
  return (
    <div className={`cv-tabs${className ? ` ${className}` : ""}`} role="tablist" aria-label={label}>
      {tabs.map((t) => {
        const selected = t.value === value;
        return (
          <button
            key={t.value}
            type="button"
            role="tab"
            aria-selected={selected}
            className="cv-tab"
            onClick={() => {
              if (!selected) onChange(t.value);
            }}
          >
            {t.icon}
            <span>{t.label}</span>
            {t.count !== undefined && t.count > 0 ? <span className="cv-badge">{t.count}</span> : null}
          </button>
        );
      })}
    </div>
  );
}
