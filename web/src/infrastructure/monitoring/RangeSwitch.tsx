import { MONITOR_RANGES, type MonitorRange } from "./queries";

/** The small "1h" / "24h" / "7d" switch of the monitoring views. */
export function RangeSwitch({ value, onChange, label }: { value: MonitorRange; onChange: (r: MonitorRange) => void; label: string }) {
  return <Segmented options={MONITOR_RANGES.map((r) => ({ value: r, label: r }))} value={value} onChange={onChange} label={label} />;
}

export function Segmented<T extends string>({
  options,
  value,
  onChange,
  label,
}: {
  options: readonly { value: T; label: string }[];
  value: T;
  onChange: (v: T) => void;
  label: string;
}) {
  return (
    <div className="cv-mon-seg" role="radiogroup" aria-label={label}>
      {options.map((o) => (
        <button
          key={o.value}
          type="button"
          role="radio"
          aria-checked={o.value === value}
          className="cv-mon-seg-btn"
          onClick={() => onChange(o.value)}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}
