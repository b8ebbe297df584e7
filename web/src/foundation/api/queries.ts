import { queryOptions } from "@tanstack/react-query";
import { api } from "./request";

const MINUTE = 60_000;
const seg = (v: string) => encodeURIComponent(v);

export const getOverview = (signal?: AbortSignal) => api.get<any>("/api/overview", signal);

/** The number of firing alerts, whether the server answers with the list or with a count. */
export async function getFiringCount(signal?: AbortSignal): Promise<number> {
  const body = await api.get<unknown>("/api/alerts?status=firing&count=1", signal);
  if (Array.isArray(body)) return body.length;
  const count = body && typeof body === "object" ? Number((body as { count?: unknown }).count) : NaN;
  return Number.isFinite(count) ? count : 0;
}

export const overviewQuery = () =>
  queryOptions({ queryKey: ["overview"], queryFn: ({ signal }) => getOverview(signal), refetchInterval: MINUTE });

export const firingCountQuery = () =>
  queryOptions({ queryKey: ["alerts", "firing", "count"], queryFn: ({ signal }) => getFiringCount(signal), refetchInterval: MINUTE });

export const projectQuery = (id: string, range: string) =>
  queryOptions({
    queryKey: ["project", id, range],
    queryFn: ({ signal }) => api.get<any>("/api/projects/" + seg(id) + "?range=" + seg(range), signal),
    refetchInterval: MINUTE,
    // Another range of the same project keeps the last one shown while it loads; another project does not.
    placeholderData: (previous, previousQuery) =>
      previousQuery && previousQuery.queryKey[1] === id ? previous : undefined,
  });

export const serversQuery = () =>
  queryOptions({ queryKey: ["servers"], queryFn: ({ signal }) => api.get<any>("/api/servers", signal), refetchInterval: MINUTE });

export const alertsQuery = (status: string) =>
  queryOptions({
    queryKey: ["alerts", status],
    queryFn: ({ signal }) => api.get<any>("/api/alerts?status=" + seg(status), signal),
  });

export const channelsQuery = () =>
  queryOptions({ queryKey: ["channels"], queryFn: ({ signal }) => api.get<any>("/api/channels", signal) });

export const settingsQuery = () =>
  queryOptions({ queryKey: ["settings"], queryFn: ({ signal }) => api.get<any>("/api/settings", signal) });

export const agentStatusQuery = (enabled: boolean) =>
  queryOptions({
    queryKey: ["agent-status"],
    queryFn: ({ signal }) => api.get<any>("/api/agent/status", signal),
    refetchInterval: enabled ? 2_000 : false,
  });

export const tasksQuery = (projectId: string) =>
  queryOptions({
    queryKey: ["tasks", projectId],
    queryFn: ({ signal }) => api.get<any>("/api/tasks?project=" + seg(projectId) + "&limit=200", signal),
  });
