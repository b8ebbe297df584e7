import { percentText } from "../../foundation/display/charts/format";
import { meterShare } from "../../foundation/display/charts/smallCharts";
import "../../foundation/display/charts/charts.css";

export type UsageMeterProps = { value: number | null | undefined; color?: string; label?: string };

export function UsageMeter({ value, color = "var(--s1)", label }: UsageMeterProps) {
  const share = meterShare(value);
  const positive = typeof value === "number" && value > 0;
  return (
    <div
      className="cv-meter"
      role="meter"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={share}
      aria-valuetext={percentText(value)}
      aria-label={label}
    >
      <i style={{ width: `${share}%`, minWidth: positive ? 2 : 0, background: color }} />
    </div>
  );
}

export type TinyMeterProps = { name: string; value: number | null | undefined; text?: string; color?: string };

export function TinyMeter({ name, value, text, color }: TinyMeterProps) {
  const present = typeof value === "number" && Number.isFinite(value);
  return (
    <div className="cv-tiny-meter" title={`${name} ${percentText(value)}`}>
      <div className="cv-tiny-meter-head">
        <span>{name}</span>
        <b>{text ?? percentText(value)}</b>
      </div>
      {present ? <UsageMeter value={value} color={color} label={name} /> : null}
    </div>
  );
}
