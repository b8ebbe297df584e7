import { utc8Midnight } from "./reads";

const DAY = 86_400;

export type UsageMetric = { metric: string; label: string; unit: string };

/** Vendor usage figures of a CDN or front-end resource, shaped like the server's per-domain query. */
export function cdnUsage(nowSec: number, edgeone: boolean, requested: string | null) {
  const ranges = edgeone ? ["today", "yesterday", "24h", "7d"] : ["today", "yesterday", "24h", "7d", "30d"];
  const range = requested && ranges.includes(requested) ? requested : "today";
  const days = range === "30d" ? 30 : range === "7d" ? 7 : 1;
  const step = days > 1 ? 3600 : 300;
  const midnight = utc8Midnight(nowSec);
  const end = range === "24h" ? Math.floor(nowSec / step) * step : range === "yesterday" ? midnight : midnight + DAY;
  const start = end - days * DAY;

  const traffic: { t: number; v: number }[] = [];
  const bandwidth: { t: number; v: number }[] = [];
  const requests: { t: number; v: number }[] = [];
  const hit: { t: number; v: number }[] = [];
  const inbound: { t: number; v: number }[] = [];
  for (let m = 0, t = start; t < end; m++, t += step) {
    // No figures for buckets that have not begun yet.
    if (t > nowSec) break;
    const u = Math.max(0, Math.sin(0.13 * m) + 0.3 * Math.sin(0.5 * m) + 0.3);
    const bytes = Math.round(((u * 12_000_000) * step) / 300);
    traffic.push({ t, v: bytes });
    bandwidth.push({ t, v: (bytes * 8) / step });
    requests.push({ t, v: Math.round(140 * u) });
    hit.push({ t, v: u > 0 ? 85 + 9 * Math.sin(0.23 * m) : 0 });
    inbound.push({ t, v: Math.round(bytes / 10) });
  }
  const total = (pts: { v: number }[]) => pts.reduce((s, p) => s + p.v, 0);
  const peak = (pts: { v: number }[]) => pts.reduce((s, p) => Math.max(s, p.v), 0);
  const trafficTotal = total(traffic);
  const weightedHit = trafficTotal > 0 ? hit.reduce((s, p, i) => s + p.v * traffic[i].v, 0) / trafficTotal : 0;

  const metrics: UsageMetric[] = [
    { metric: "traffic", label: "出站流量", unit: "B" },
    { metric: "bandwidth", label: "峰值带宽", unit: "bps" },
    { metric: "request", label: "请求数", unit: "次" },
    edgeone ? { metric: "inbound", label: "入站流量", unit: "B" } : { metric: "flux_hitrate", label: "流量命中率", unit: "%" },
  ];
  const series: Record<string, { points: { t: number; v: number }[]; value: number }> = {
    traffic: { points: traffic, value: trafficTotal },
    bandwidth: { points: bandwidth, value: peak(bandwidth) },
    request: { points: requests, value: total(requests) },
  };
  if (edgeone) series.inbound = { points: inbound, value: total(inbound) };
  else series.flux_hitrate = { points: hit, value: Math.round(weightedHit * 100) / 100 };

  const out: Record<string, unknown> = { metrics, series, step, start, end, range, ranges, fetchedAt: nowSec };
  if (!edgeone) out.area = "china";
  return out;
}
