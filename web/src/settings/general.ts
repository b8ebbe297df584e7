// The general form: five settings edited on a copy of the saved record.
import { minutesWord } from "../foundation/display/format";

export type GeneralForm = {
  instanceName: string;
  publicUrl: string;
  usageCurve: "cumulative" | "interval";
  usageBucketMinutes: number;
  defaultInterval: number;
};

export const CURVES = [
  { value: "cumulative", label: "累计" },
  { value: "interval", label: "分时" },
] as const;

export const BUCKETS = [5, 15, 30, 60].map((m) => ({ value: m, label: minutesWord(m) }));

export const INTERVALS = [60, 120, 300, 600, 900, 1800, 3600].map((s) => ({
  value: s,
  label: s < 3600 ? `${s / 60} 分钟` : "1 小时",
}));

type Saved = {
  instanceName?: string;
  publicUrl?: string;
  usageCurve?: string;
  usageBucketMinutes?: number;
  defaultInterval?: number;
};

export function generalFromSettings(s: Saved | undefined): GeneralForm {
  const bucket = Number(s?.usageBucketMinutes);
  const interval = Number(s?.defaultInterval);
  return {
    instanceName: s?.instanceName ?? "",
    publicUrl: s?.publicUrl ?? "",
    usageCurve: s?.usageCurve === "interval" ? "interval" : "cumulative",
    usageBucketMinutes: [5, 15, 30, 60].includes(bucket) ? bucket : 5,
    defaultInterval: Number.isFinite(interval) && interval > 0 ? interval : 300,
  };
}

/** Interval choices, with a saved value outside the list kept selectable. */
export function intervalOptions(current: number): { value: number; label: string }[] {
  if (INTERVALS.some((o) => o.value === current)) return INTERVALS;
  const label = current % 60 === 0 ? `${current / 60} 分钟` : `${current} 秒`;
  return [...INTERVALS, { value: current, label }].sort((a, b) => a.value - b.value);
}
