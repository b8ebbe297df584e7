// Sample data of the showcase cards; computed, never fetched.
import type { Level } from "../display/status";

export type Point = { t: number; v: number };
export type Series = { name: string; points: Point[] };

export const SERIES_NAMES = ["灵犀写作", "潮汐短链", "Mira 官网"] as const;
export const POINTS = 73;
export const STEP_S = 1200;

export function sampleValue(a: number, r: number): number {
  const c = a / 72;
  const d =
    95 +
    40 * Math.sin(23 * c + r) +
    85 * Math.cos(8 * c + r) +
    650 * Math.exp(-50 * (c - 0.68 + 0.14 * r) ** 2) +
    810 * Math.exp(-185 * (c - 0.94 - 0.07 * r) ** 2) +
    66 * Math.abs(Math.cos(54 * c + r)) +
    50 * Math.sin(128 * c + r);
  return Math.max(18, Math.round(d * (3 - 0.76 * r)));
}

export function hourStart(nowMs: number): number {
  const d = new Date(nowMs);
  d.setMinutes(0, 0, 0);
  return Math.floor(d.getTime() / 1000);
}

export function showcaseSeries(nowMs: number = Date.now()): Series[] {
  const last = hourStart(nowMs);
  return SERIES_NAMES.map((name, r) => ({
    name,
    points: Array.from({ length: POINTS }, (_, a) => ({ t: last - (POINTS - 1 - a) * STEP_S, v: sampleValue(a, r) })),
  }));
}

export const SERVER_ROWS: readonly { name: string; status: Level; load: string }[] = [
  { name: "hk-api-1", status: "ok", load: "32%" },
  { name: "sh-core-2", status: "warn", load: "87%" },
  { name: "sg-edge-1", status: "ok", load: "19%" },
];

export const SPARK_FROM = 30;

export const EVENT_ROWS: readonly { status: Level; title: string; detail: string; time: string }[] = [
  { status: "down", title: "画像刷新失败", detail: "请求超过频率限制", time: "10:21" },
  { status: "warn", title: "Agent 定位原因", detail: "上游接口返回 429", time: "10:22" },
  { status: "ok", title: "重新执行成功", detail: "降低并发后完成 1,284 条更新", time: "10:25" },
];

export const CARDS = [
  { title: "项目访问趋势", prompt: "把这三个项目的访问趋势放到首页" },
  { title: "服务器负载", prompt: "查看哪台服务器的负载在升高" },
  { title: "异常追踪", prompt: "帮我排查刚才的任务失败，给出处理建议" },
] as const;
