// The wall's live label, the server cards' texts and its refresh clock.

import { formatNumber, numberWithUnit } from "../../foundation/display/format";
import { clock, relativeTime } from "../../foundation/display/time";
import { percentText } from "../../infrastructure/charts";
import { combinedLiveLabel, type LiveSource } from "../../infrastructure/live/reading";
import type { ServerRecord } from "../../infrastructure/map";

export const REFRESH_MS = 15_000;
const STALE_MS = 30_000;

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const seconds = (t: unknown) => (typeof t === "string" && t ? Date.parse(t) / 1000 : NaN);

/** Fresh and total collectors and the latest run over the sources that answered live in time. */
export function liveTotals(sources: readonly LiveSource[], now: number) {
  let fresh = 0;
  let total = 0;
  let latest = NaN;
  for (const s of sources) {
    if (s.failed || s.paused || s.dataAt === null || now - s.dataAt > STALE_MS || !s.live) continue;
    fresh += num(s.live.fresh);
    total += num(s.live.total);
    const t = seconds(s.live.lastRun);
    if (Number.isFinite(t) && !(t <= latest)) latest = t;
  }
  return { fresh, total, latest };
}

export type WallLive = { label: string; text: string; tooltip: string; live: boolean };

export function wallLive(o: { failed: boolean; offline: boolean; loading: boolean; sources: readonly LiveSource[]; now: number }): WallLive {
  const { fresh, total, latest } = liveTotals(o.sources, o.now);
  const tooltip = `每 ${REFRESH_MS / 1000} 秒刷新，服务器与容器已更新 ${fresh}/${total} 个采集器。流量趋势读取已记录的数据。`;
  const label = o.failed || o.offline ? "连接中断" : o.loading ? "采集中" : combinedLiveLabel(o.sources, o.now);
  if (label !== "LIVE") return { label, text: label, tooltip, live: false };
  return { label, text: Number.isFinite(latest) ? "实时 " + clock(latest) : "实时", tooltip, live: true };
}

/** The reading state of one server card, and the second line's status text. */
export function cardLiveLine(server: ServerRecord, source: LiveSource, now: number): { live: boolean; text: string } {
  const state = combinedLiveLabel([source], now);
  if (state === "LIVE" && server.monitor) return { live: true, text: " LIVE" };
  const cached = state === "连接中断" || state === "定时采集" ? "缓存 · " : "";
  const last = server.monitor?.lastRun;
  return { live: false, text: cached + (last ? relativeTime(last, now) : "尚无主机采样") };
}

export type CardGauge = { name: string; pct: number | null; text: string; title?: string; color: string };

const value = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

export function cardGauges(values: Record<string, unknown>): CardGauge[] {
  const pct = (k: string) => value(values[k]);
  const pair = (a: string, b: string, unit: string) => `${formatNumber(value(values[a]))} / ${numberWithUnit(value(values[b]), " " + unit)}`;
  return [
    { name: "CPU", pct: pct("cpu_pct"), text: percentText(pct("cpu_pct")), color: "var(--s1)" },
    { name: "内存", pct: pct("mem_pct"), text: percentText(pct("mem_pct")), title: pair("mem_used_mb", "mem_total_mb", "MB"), color: "var(--s2)" },
    { name: "存储", pct: pct("disk_pct"), text: percentText(pct("disk_pct")), title: pair("disk_used_gb", "disk_total_gb", "GB"), color: "var(--s3)" },
  ];
}

export function rateText(kbps: unknown): string {
  const v = value(kbps);
  if (v === null) return "—";
  return v >= 1000 ? `${formatNumber(v / 1000)} Mbps` : `${formatNumber(v)} Kbps`;
}

export type Visibility = { hidden(): boolean; subscribe(onChange: () => void): () => void };

/**
 * Every 15 s while the document is visible: refresh. Hidden, the timer stops; visible again,
 * it refreshes at once and starts over. Returns stop.
 */
export function startRefreshClock(refresh: () => void, visibility: Visibility, interval = REFRESH_MS): () => void {
  let timer: ReturnType<typeof setInterval> | null = null;
  const stopTimer = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
  };
  const startTimer = () => {
    stopTimer();
    timer = setInterval(() => {
      if (!visibility.hidden()) refresh();
    }, interval);
  };
  const unsubscribe = visibility.subscribe(() => {
    if (visibility.hidden()) stopTimer();
    else {
      refresh();
      startTimer();
    }
  });
  if (!visibility.hidden()) startTimer();
  return () => {
    unsubscribe();
    stopTimer();
  };
}
