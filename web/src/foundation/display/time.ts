// Times arrive as Unix seconds (samples) or ISO texts (records).

export type TimeInput = number | string | null | undefined;

function toSeconds(t: number | string): number {
  if (typeof t === "number") return t;
  const ms = Date.parse(t);
  return Number.isNaN(ms) ? NaN : ms / 1000;
}

export function relativeTime(t: TimeInput, now: number = Date.now()): string {
  if (t === null || t === undefined || t === "" || t === 0) return "从未";
  const seconds = toSeconds(t);
  if (!Number.isFinite(seconds)) return "—";
  const d = Math.round(now / 1000 - seconds);
  if (d < 45) return "刚刚";
  if (d < 3600) return `${Math.round(d / 60)} 分钟前`;
  if (d < 86400) return `${Math.round(d / 3600)} 小时前`;
  if (d < 30 * 86400) return `${Math.round(d / 86400)} 天前`;
  return new Date(seconds * 1000).toLocaleDateString("zh-CN");
}

const two = (n: number) => String(n).padStart(2, "0");

export function clock(t: number): string {
  if (!Number.isFinite(t)) return "—";
  const d = new Date(t * 1000);
  return `${two(d.getHours())}:${two(d.getMinutes())}`;
}

export function dateClock(t: number): string {
  if (!Number.isFinite(t)) return "—";
  const d = new Date(t * 1000);
  return `${d.getMonth() + 1}/${d.getDate()} ${clock(t)}`;
}
