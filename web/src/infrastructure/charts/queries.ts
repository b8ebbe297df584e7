import { queryOptions, useQuery } from "@tanstack/react-query";
import { api } from "../../foundation/api/request";
import { either, list, num, obj, opt, str } from "../../foundation/api/shape";
import type { DailyUsageSeries, Sample } from "../../foundation/display/charts/types";

const MINUTE = 60_000;

export type MetricDisplay = "raw" | "daily";

export type MetricSamplesParams = {
  project: string;
  metric: string;
  range: string;
  points: number;
  display?: MetricDisplay;
};

function metricsPath(params: Record<string, string | number | undefined>): string {
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(params)) if (v !== undefined && v !== "") q.set(k, String(v));
  return "/api/metrics?" + q.toString();
}

export const isDailyUsage = (v: unknown): v is DailyUsageSeries =>
  !!v && typeof v === "object" && !Array.isArray(v) && Array.isArray((v as { points?: unknown }).points);

/** Samples of a metric answer, whichever form the server chose. */
export const samplesOf = (v: unknown): Sample[] => (Array.isArray(v) ? v : isDailyUsage(v) ? v.points : []);

// Fetchers. A sample may leave its value out (a gap); its time is always a number.
const sample = obj({ t: num, v: opt(num) });
export const samplesShape = either(list(sample), obj({ points: list(sample) }));
export const metricNamesShape = list(str);


export const getMetricNames = (project: string, signal?: AbortSignal) =>
  api.get<string[]>(metricsPath({ project }), signal, metricNamesShape);

export const getMetricSamples = (p: Omit<MetricSamplesParams, "display">, signal?: AbortSignal) =>
  api.get<Sample[]>(metricsPath({ project: p.project, metric: p.metric, range: p.range, points: p.points }), signal, samplesShape).then(samplesOf);

export const getMetricDisplay = (p: MetricSamplesParams & { display: MetricDisplay }, signal?: AbortSignal) =>
  api.get<Sample[] | DailyUsageSeries>(metricsPath({ ...p }), signal, samplesShape);

// Query options.

export const metricNamesQuery = (project: string) =>
  queryOptions({
    queryKey: ["metrics", project],
    queryFn: ({ signal }) => getMetricNames(project, signal),
    enabled: !!project,
  });

/** Samples of one metric; keyed under "metrics" and the project so both refresh together. */
export const metricSamplesQuery = (p: Omit<MetricSamplesParams, "display">) =>
  queryOptions({
    queryKey: ["metrics", p.project, p.metric, p.range, p.points],
    queryFn: ({ signal }) => getMetricSamples(p, signal),
    enabled: !!p.project && !!p.metric,
  });

/** CPU history of a server monitor: 288 samples over the range. */
export const cpuHistoryQuery = (project: string, monitorId: string, metricPrefix: string, range: string) => {
  const metric = metricPrefix + "cpu_pct";
  return queryOptions({
    queryKey: ["cpu-history", project, monitorId, metric, range],
    queryFn: ({ signal }) => getMetricSamples({ project, metric, range, points: 288 }, signal),
    refetchInterval: MINUTE,
    enabled: !!project && !!metricPrefix,
  });
};

/** Traffic of an architecture group: raw samples, or the daily usage form for day counters. */
export const trafficQuery = (project: string, metric: string, daily: boolean, range: string) =>
  queryOptions({
    queryKey: ["project", project, "traffic", metric, daily, range],
    queryFn: ({ signal }) =>
      getMetricDisplay({ project, metric, range, points: 400, display: daily ? "daily" : "raw" }, signal),
    refetchInterval: MINUTE,
    staleTime: 30_000,
    enabled: !!project && !!metric,
  });

/** Raw 24-hour points for the health wall, which wants every refresh to reach the server. */
export const healthTrafficQuery = (project: string, metric: string) =>
  queryOptions({
    queryKey: ["health", "traffic", project, metric],
    queryFn: ({ signal }) => getMetricSamples({ project, metric, range: "24h", points: 86_400 }, signal),
    retry: false,
    refetchOnWindowFocus: false,
    staleTime: 0,
  });

// Hooks.

export const useMetricNames = (project: string) => useQuery(metricNamesQuery(project));
export const useMetricSamples = (p: Omit<MetricSamplesParams, "display">) => useQuery(metricSamplesQuery(p));
export const useCpuHistory = (project: string, monitorId: string, metricPrefix: string, range: string) =>
  useQuery(cpuHistoryQuery(project, monitorId, metricPrefix, range));
export const useTraffic = (project: string, metric: string, daily: boolean, range: string) =>
  useQuery(trafficQuery(project, metric, daily, range));
export const useHealthTraffic = (project: string, metric: string) => useQuery(healthTrafficQuery(project, metric));
