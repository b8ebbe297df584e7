import { changeBadge } from "./levels";
import "../../foundation/display/charts/charts.css";

export type ChangeBadgeProps = { value: number | null | undefined; previous: number | null | undefined; invert?: boolean };

export function ChangeBadge({ value, previous, invert }: ChangeBadgeProps) {
  const change = changeBadge(value, previous, invert);
  if (!change) return null;
  return (
    <span className={`cv-change cv-change-${change.tone}`} title="与上一周期相比">
      {change.text}
    </span>
  );
}
