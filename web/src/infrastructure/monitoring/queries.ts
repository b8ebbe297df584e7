import { queryOptions } from "@tanstack/react-query";
import { api } from "../../foundation/api/request";
import type { CollectorHistory } from "../types";

export const MONITOR_RANGES = ["1h", "24h", "7d"] as const;
export type MonitorRange = (typeof MONITOR_RANGES)[number];

export const collectorHistoryQuery = (id: string, range: string) =>
  queryOptions({
    queryKey: ["monitor-history", id, range],
    queryFn: ({ signal }) =>
      api.get<CollectorHistory>("/api/collectors/" + encodeURIComponent(id) + "/history?range=" + encodeURIComponent(range), signal),
    refetchInterval: 60_000,
    enabled: !!id,
  });
