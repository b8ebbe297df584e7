import { queryOptions } from "@tanstack/react-query";
import { api } from "../../foundation/api/request";
import { count, dict, list, obj, opt, text } from "../../foundation/api/shape";
import type { CollectorHistory } from "../types";

export const MONITOR_RANGES = ["1h", "24h", "7d"] as const;
export type MonitorRange = (typeof MONITOR_RANGES)[number];

export const historyShape = obj({
  type: text,
  status: text,
  lastRun: text,
  interval: count,
  lastValues: opt(obj()),
  lastData: opt(obj({ disks: opt(list(obj())) })),
  series: opt(dict(opt(list(obj())))),
  logs: opt(list(obj({ at: text, status: text, durationMs: count, message: text }))),
});

export const collectorHistoryQuery = (id: string, range: string) =>
  queryOptions({
    queryKey: ["monitor-history", id, range],
    queryFn: ({ signal }) =>
      api.get<CollectorHistory>("/api/collectors/" + encodeURIComponent(id) + "/history?range=" + encodeURIComponent(range), signal, historyShape),
    refetchInterval: 60_000,
    enabled: !!id,
  });
