// Number and word formats shared by every view.

const DASH = "—";

function group(intPart: string): string {
  return intPart.replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

function grouped(value: number, decimals: number): string {
  const fixed = Math.abs(value).toFixed(decimals);
  const [int, frac] = fixed.split(".");
  const body = frac === undefined ? group(int) : `${group(int)}.${frac}`;
  return value < 0 && Number(fixed) !== 0 ? `-${body}` : body;
}

// toFixed keeps a minus sign on values that round to zero ("-0.00").
function unsignZero(text: string): string {
  return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
}

export function formatNumber(value: number | null | undefined, decimals?: number): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return DASH;
  if (decimals !== undefined) return grouped(value, Math.max(0, Math.min(20, Math.trunc(decimals))));

  const a = Math.abs(value);
  if (a >= 1e12) {
    const text = (value / 1e12).toFixed(a >= 1e13 ? 1 : 2).replace(/\.0+$/, "");
    return `${text}万亿`;
  }
  if (a >= 1e8) {
    const text = (value / 1e8).toFixed(a >= 1e9 ? 1 : 2).replace(/\.0+$/, "");
    return `${text}亿`;
  }
  if (a >= 1e5) {
    const text = (value / 1e4).toFixed(a >= 1e6 ? 0 : 1).replace(/\.0$/, "");
    return `${text}万`;
  }
  if (a >= 1000) return grouped(Math.round(value), 0);
  if (a >= 100) return value.toFixed(0);
  if (a >= 10) return value.toFixed(1).replace(/\.0$/, "");
  if (value === 0) return "0";
  const text = value.toFixed(2).replace(/0$/, "").replace(/\.0$/, "");
  return unsignZero(text);
}

/** A number followed by its unit (the separator is part of `unit`); a missing number stands alone as "—". */
export function numberWithUnit(value: number | null | undefined, unit: string, decimals?: number): string {
  const text = formatNumber(value, decimals);
  return text === DASH ? DASH : text + unit;
}

export function minutesWord(n: number): string {
  return n === 60 ? "1 小时" : `${n} 分钟`;
}

export function curveWord(curve: string | null | undefined, bucketMinutes?: number | null): string {
  if (curve !== "interval") return "累计曲线";
  if (typeof bucketMinutes === "number" && bucketMinutes > 0) return `分时 · ${minutesWord(bucketMinutes)}`;
  return "分时曲线";
}
