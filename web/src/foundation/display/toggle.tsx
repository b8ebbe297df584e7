export function Toggle({
  checked,
  onChange,
  label,
  disabled,
}: {
  checked: boolean;
  onChange: (next: boolean) => void;
  label: string;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      className="cv-toggle"
      onClick={() => onChange(!checked)}
    >
      <span className="cv-toggle-knob" aria-hidden="true" />
    </button>
  );
}
