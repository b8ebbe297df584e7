import { formatNumber } from "../format";

const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/**
 * Values closer to zero than 0.01 would read as "0" in the general format, so they get
 * enough decimals to show their first significant digits (at most 8).
 */
export function smallValue(value: number | null | undefined, decimals?: number): string {
  if (isNumber(value)) {
    const m = Math.abs(value);
    if (m > 0 && m < 0.01) {
      const needed = Math.min(8, 1 - Math.floor(Math.log10(m)));
      return formatNumber(value, Math.max(decimals ?? 0, needed));
    }
  }
  return formatNumber(value, decimals);
}

export function percentText(value: number | null | undefined): string {
  if (!isNumber(value)) return "—";
  return formatNumber(value, 1).replace(/\.0$/, "") + "%";
}

export function gigabytes(value: number | null | undefined): string {
  if (!isNumber(value)) return "—";
  return formatNumber(value, value < 1 ? 2 : 1);
}

const COUNTING_UNITS = new Set(["次", "个", "人", "张"]);
const PREFIXES = ["", "K", "M", "G", "T"];

export type UnitScale = { divisor: number; unit: string; decimals: number };

/** How a series in `unit` is written: bytes scale by 1024, bit rates by 1000. */
export function unitScale(unit: string, values: Iterable<number>): UnitScale {
  const base = unit === "B" ? 1024 : unit === "bps" ? 1000 : 0;
  if (!base) return { divisor: 1, unit, decimals: COUNTING_UNITS.has(unit) ? 0 : 2 };
  let largest = -Infinity;
  for (const v of values) if (isNumber(v) && v > largest) largest = v;
  let exponent = 0;
  while (exponent < 4 && largest >= base ** (exponent + 1)) exponent++;
  return { divisor: base ** exponent, unit: PREFIXES[exponent] + unit, decimals: exponent ? 2 : 0 };
}

export function formatScaled(value: number | null | undefined, scale: UnitScale): string {
  if (!isNumber(value)) return "—";
  const text = formatNumber(value / scale.divisor, scale.decimals);
  if (!scale.unit) return text;
  return scale.unit === "%" ? text + "%" : `${text} ${scale.unit}`;
}

/** A `formatValue` for the time chart that writes every value of `values` on one scale. */
export function scaledFormatter(unit: string, values: Iterable<number>): (v: number) => string {
  const scale = unitScale(unit, values);
  return (v) => formatScaled(v, scale);
}

/** Palette position of a series; resource usage curves use USAGE_ORDER. */
export const SERIES_ORDER = [1, 2, 3, 4, 5, 6, 7, 8] as const;
export const USAGE_ORDER = [1, 4, 2, 3, 5, 6, 7, 8] as const;

export function seriesColor(index: number, order: readonly number[] = SERIES_ORDER): string {
  const i = ((index % 8) + 8) % 8;
  return `var(--s${order[i]})`;
}
