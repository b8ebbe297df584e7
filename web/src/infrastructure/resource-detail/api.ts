import { keepPreviousData, queryOptions } from "@tanstack/react-query";
import { api } from "../../foundation/api/request";
import { count, dict, list, obj, opt, text } from "../../foundation/api/shape";
import type { ResourceDetailSettings } from "../map/types";
import type { UsageResponse } from "./usage";

const seg = encodeURIComponent;

export const usageShape = obj({
  metrics: opt(list(obj())),
  series: opt(dict(opt(obj({ points: opt(list(obj())), value: count })))),
  step: count,
  start: count,
  end: count,
  range: text,
  ranges: opt(list()),
  title: text,
  console: text,
});

export const patchResource = (id: string, body: { serverId: string } | { detail: ResourceDetailSettings | Record<string, never> }) =>
  api.patch("/api/resources/" + seg(id), body);

export const monitorResource = (projectId: string, resourceId: string) =>
  api.post("/api/projects/" + seg(projectId) + "/resources/" + seg(resourceId) + "/monitor", {});

export const getResourceUsage = (projectId: string, resourceId: string, range: string, signal?: AbortSignal) =>
  api.get<UsageResponse>(
    "/api/projects/" + seg(projectId) + "/resources/" + seg(resourceId) + "/usage?range=" + seg(range),
    signal,
    usageShape,
  );

/** Vendor usage is read live: never retried, never kept once the panel closes, fetched on every mount. */
export const resourceUsageQuery = (projectId: string, resourceId: string, range: string, detail: unknown) =>
  queryOptions({
    queryKey: ["resource-usage", projectId, resourceId, range, JSON.stringify(detail ?? null)],
    queryFn: ({ signal }) => getResourceUsage(projectId, resourceId, range, signal),
    retry: false,
    gcTime: 0,
    staleTime: 0,
    refetchOnMount: "always",
    refetchInterval: 5 * 60_000,
    placeholderData: keepPreviousData,
  });
