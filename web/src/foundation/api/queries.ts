import { queryOptions, replaceEqualDeep } from "@tanstack/react-query";
import { api } from "./request";
import { anything, bool, count, dict, either, list, num, obj, opt, records, str, text } from "./shape";

// The shapes these views read from each answer; anything else is an error, never an empty view.
const counts = opt(dict(num));

export const widgetShape = obj({ id: text, projectId: text, type: str, title: text, size: text, order: count, config: opt(obj()), data: opt(obj()) });
const widgets = opt(list(widgetShape));
const activity = obj({ id: str, projectId: text, kind: text, text, at: text });
const projectSummary = obj({
  project: obj({ id: str, name: str, description: text, tags: opt(list(str)), memory: text }),
  status: text,
  resources: records({ kind: text, name: text, projectIds: opt(list(str)) }),
  collectors: records({ name: text, status: text, lastStatus: text }),
  openAlerts: count,
  tasks24h: counts,
  pinnedData: widgets,
  lastActivity: opt(activity),
});

export const overviewShape = obj({
  kpi: opt(obj({ projects: count, projectStatus: counts, servers: count, serverStatus: counts, openAlerts: count, tasks24h: counts, collectors: opt(obj({ total: count })) })),
  projects: opt(list(projectSummary)),
  board: widgets,
  activity: opt(list(activity)),
  alerts: records({ projectId: text, severity: text, title: text, message: text, createdAt: text }),
});
export const firingCountShape = either(list(), obj({ count: num }));
export const projectShape = obj({
  summary: opt(projectSummary),
  collectors: records({ name: text, status: text }),
  board: widgets,
  actions: records({ name: text, target: text, command: text }),
  servers: opt(list()),
  live: opt(obj({ total: count, fresh: count, lastRun: text })),
});
export const serverShape = obj({ id: str, name: text, host: text, port: count, tags: opt(list(str)), status: text, projectIds: opt(list(str)) });
export const serversShape = list(serverShape);
export const alertsShape = list(
  obj({ id: str, projectId: text, severity: text, title: text, message: text, status: text, count, failedProbes: opt(list(str)), deliveries: opt(list()) }),
);
export const channelsShape = list(
  obj({ id: str, name: text, type: text, projectId: text, config: opt(dict(anything)), minSeverity: text, enabled: opt(bool), lastError: text }),
);
export const settingsShape = obj({
  version: text,
  modelProtocol: text,
  modelBaseUrl: text,
  model: text,
  models: opt(list()),
  thinkingLevel: text,
  hasApiKey: opt(bool),
  engine: text,
  approvalMode: text,
  instanceName: text,
  publicUrl: text,
  detectedUrl: text,
  usageCurve: text,
  usageBucketMinutes: count,
  defaultInterval: count,
});
export const agentStatusShape = obj({ engine: text, ompPath: text, ompVersion: text, installing: opt(bool), log: text, exitErr: text, probeError: text });
export const tasksShape = list(obj({ id: str, projectId: text, name: text, group: text, status: text, progress: count, message: text }));

const MINUTE = 60_000;
const seg = (v: string) => encodeURIComponent(v);

export const getOverview = (signal?: AbortSignal) => api.get<any>("/api/overview", signal, overviewShape);

/** The number of firing alerts, whether the server answers with the list or with a count. */
export async function getFiringCount(signal?: AbortSignal): Promise<number> {
  const body = await api.get<unknown[] | { count: number }>("/api/alerts?status=firing&count=1", signal, firingCountShape);
  return Array.isArray(body) ? body.length : body.count;
}

// Comparing a big installation's answer with the last one, field by field, costs more than the
// screens re-rendering the rows they show: a long project list takes the new answer as it is.
const LONG_PROJECT_LIST = 1000;
const shareOverview = (last: unknown, next: unknown) => {
  const projects = (next as { projects?: unknown[] } | undefined)?.projects;
  return Array.isArray(projects) && projects.length > LONG_PROJECT_LIST ? next : replaceEqualDeep(last, next);
};

export const overviewQuery = () =>
  queryOptions({
    queryKey: ["overview"],
    queryFn: ({ signal }) => getOverview(signal),
    refetchInterval: MINUTE,
    structuralSharing: shareOverview,
  });

export const firingCountQuery = () =>
  queryOptions({ queryKey: ["alerts", "firing", "count"], queryFn: ({ signal }) => getFiringCount(signal), refetchInterval: MINUTE });

export const projectQuery = (id: string, range: string) =>
  queryOptions({
    queryKey: ["project", id, range],
    queryFn: ({ signal }) => api.get<any>("/api/projects/" + seg(id) + "?range=" + seg(range), signal, projectShape),
    refetchInterval: MINUTE,
    // Another range of the same project keeps the last one shown while it loads; another project does not.
    placeholderData: (previous, previousQuery) =>
      previousQuery && previousQuery.queryKey[1] === id ? previous : undefined,
  });

export const serversQuery = () =>
  queryOptions({ queryKey: ["servers"], queryFn: ({ signal }) => api.get<any>("/api/servers", signal, serversShape), refetchInterval: MINUTE });

export const alertsQuery = (status: string) =>
  queryOptions({
    queryKey: ["alerts", status],
    queryFn: ({ signal }) => api.get<any>("/api/alerts?status=" + seg(status), signal, alertsShape),
  });

export const channelsQuery = () =>
  queryOptions({ queryKey: ["channels"], queryFn: ({ signal }) => api.get<any>("/api/channels", signal, channelsShape) });

export const settingsQuery = () =>
  queryOptions({ queryKey: ["settings"], queryFn: ({ signal }) => api.get<any>("/api/settings", signal, settingsShape) });

export const agentStatusQuery = (enabled: boolean) =>
  queryOptions({
    queryKey: ["agent-status"],
    queryFn: ({ signal }) => api.get<any>("/api/agent/status", signal, agentStatusShape),
    refetchInterval: enabled ? 2_000 : false,
  });

export const tasksQuery = (projectId: string) =>
  queryOptions({
    queryKey: ["tasks", projectId],
    queryFn: ({ signal }) => api.get<any>("/api/tasks?project=" + seg(projectId) + "&limit=200", signal, tasksShape),
  });
