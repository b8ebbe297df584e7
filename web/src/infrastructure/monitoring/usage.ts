// What the machine monitoring views write: memory and storage lines, disk bars and rows,
// container readings, curve choices and the collection log.

import { formatNumber } from "../../foundation/display/format";
import { gigabytes, percentText, type Sample } from "../charts";
import type { CollectorHistory, DiskEntry, LogEntry, Values } from "../types";

const isNum = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export type UsageLine = { title: string; detail: string | null };

/** "内存 72%" and, with the used memory known, "5.6 / 7.8 GB". */
export function memoryLine(v: Values | undefined): UsageLine {
  const used = v?.mem_used_mb;
  const total = v?.mem_total_mb;
  return {
    title: "内存 " + percentText(v?.mem_pct),
    detail: isNum(used) ? `${gigabytes(used / 1024)} / ${gigabytes(isNum(total) ? total / 1024 : undefined)} GB` : null,
  };
}

/** "总存储 42%" and, with the total known, used / total; used falls back to total − free. */
export function storageLine(v: Values | undefined): UsageLine {
  const total = v?.disk_total_gb;
  let detail: string | null = null;
  if (isNum(total)) {
    const used = isNum(v?.disk_used_gb) ? v!.disk_used_gb! : total - (isNum(v?.disk_free_gb) ? v!.disk_free_gb! : 0);
    detail = `${gigabytes(used)} / ${gigabytes(total)} GB`;
  }
  return { title: "总存储 " + percentText(v?.disk_pct), detail };
}

export type DiskBar = { title: string; label: string; pct: number | undefined };

/** One small meter per disk; without a disk list a single meter of the total. */
export function diskBars(disks: readonly DiskEntry[] | undefined, v: Values | undefined): DiskBar[] {
  if (!disks || disks.length === 0) {
    const pct = v?.disk_pct;
    return [{ title: "总存储 · " + percentText(pct), label: "总存储使用率", pct: isNum(pct) ? pct : undefined }];
  }
  return disks.map((d) => ({
    title: [d.device, d.mount, percentText(d.pct)].filter((x) => x).join(" · "),
    label: (d.mount ?? "") + " 使用率",
    pct: isNum(d.pct) ? d.pct : undefined,
  }));
}

export type DiskRow = { mount: string; amount: string; pct: string; value: number | undefined; labels: string[] };

/** The compact form: one row per disk with what lives on it. */
export function diskRows(disks: readonly DiskEntry[], projectName?: string): DiskRow[] {
  return disks.map((d) => {
    const first = [d.device, d.mount === "/" ? "系统盘" : "", d.roles?.includes("runtime") ? "Docker 存储" : ""]
      .filter((x) => x)
      .join(" · ");
    const labels = first ? [first] : [];
    if (d.volumes && d.volumes.length) labels.push("数据卷 · " + d.volumes.join("、"));
    else if (d.roles?.includes("volume")) labels.push((projectName || "项目") + " · 数据卷");
    if (d.directories && d.directories.length) labels.push("部署目录 · " + d.directories.join("、"));
    return {
      mount: d.mount ?? "",
      amount: `${gigabytes(d.usedGb)} / ${gigabytes(d.totalGb)} GB `,
      pct: percentText(d.pct),
      value: isNum(d.pct) ? d.pct : undefined,
      labels,
    };
  });
}

/** "5 分钟" for whole minutes, else "90 秒". */
export function intervalWord(seconds: number | undefined): string {
  const s = isNum(seconds) ? seconds : 0;
  return s > 0 && s % 60 === 0 ? `${s / 60} 分钟` : `${s} 秒`;
}

/** Memory of a container: GB from 1024 MB up, else MB (1 decimal below 10). */
export function containerMemText(mb: number | null | undefined): string | undefined {
  if (!isNum(mb)) return undefined;
  if (mb >= 1024) return gigabytes(mb / 1024) + " GB";
  return formatNumber(mb, mb < 10 ? 1 : 0) + " MB";
}

export function hasContainerReadings(v: Values | undefined): boolean {
  return isNum(v?.cpu_pct) || isNum(v?.mem_pct) || isNum(v?.mem_mb);
}

/** "内存 812 MB · 运行 316 小时 · 进程 27 · 重启 0 次"; absent values read "—". */
export function containerQuickLine(v: Values | undefined): string[] {
  const part = (label: string, value: unknown, unit = "") =>
    isNum(value) ? `${label} ${formatNumber(value)}${unit}` : `${label} —`;
  return [part("内存", v?.mem_mb, " MB"), part("运行", v?.uptime_h, " 小时"), part("进程", v?.pids), part("重启", v?.restarts, " 次")];
}

export type Curve = { name: string; key: string; unit: string; series: { label: string; key: string }[] };

/** The curves of a server monitor or of a container; the network curves draw receive and transmit. */
export function curvesFor(isServer: boolean): Curve[] {
  const one = (name: string, key: string, unit: string): Curve => ({ name, key, unit, series: [{ label: name, key }] });
  const two = (name: string, key: string, unit: string): Curve => ({
    name,
    key,
    unit,
    series: [
      { label: "入站", key },
      { label: "出站", key: key.replace("_rx_", "_tx_") },
    ],
  });
  return isServer
    ? [one("内存", "mem_used_mb", "MB"), one("CPU", "cpu_pct", "%"), one("总存储", "disk_pct", "%"), two("网络", "net_rx_kbps", "kbps")]
    : [one("内存", "mem_mb", "MB"), one("CPU", "cpu_pct", "%"), two("累计流量", "net_rx_mb_total", "MB")];
}

/** "当前内存 5,717 MB", or "暂无读数" without a last reading. */
export function currentReading(seriesLabel: string, value: unknown, unit: string): string {
  if (!isNum(value)) return "当前" + seriesLabel + " 暂无读数";
  return "当前" + seriesLabel + " " + formatNumber(value) + (unit === "%" ? "%" : " " + unit);
}

export function isServerHistory(h: CollectorHistory | undefined): boolean {
  return h?.type === "server";
}

/** Host, project and container joined by " · ". */
export function metaText(h: CollectorHistory): string {
  return [h.host, h.project, h.container].filter((x) => x).join(" · ");
}

const two = (n: number) => String(n).padStart(2, "0");

/** Month, day and the 24-hour clock with seconds: "3/7 09:05:02". */
export function logTime(at: string | undefined): string {
  const ms = at ? Date.parse(at) : NaN;
  if (Number.isNaN(ms)) return "—";
  const d = new Date(ms);
  return `${d.getMonth() + 1}/${d.getDate()} ${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

export const LOG_PAGE = 12;

export function visibleLogs(logs: readonly LogEntry[] | undefined, shown: number): { rows: LogEntry[]; more: boolean } {
  const all = logs ?? [];
  return { rows: all.slice(0, shown), more: all.length > shown };
}

export const CPU_POINTS = 288;

/** At most `max` samples, evenly picked, always keeping the first and the newest. */
export function thinSamples(points: readonly Sample[] | undefined, max = CPU_POINTS): Sample[] {
  const list = (points ?? []).filter((p) => p && isNum(p.t) && isNum(p.v));
  if (list.length <= max) return list;
  if (max <= 1) return list.slice(-1);
  const out: Sample[] = [];
  const step = (list.length - 1) / (max - 1);
  for (let i = 0; i < max; i++) out.push(list[Math.round(i * step)]);
  return out;
}
