// The wall's queries: each refresh really asks the server (no retry, no freshness, no refetch on
// focus); the refresh clock refetches them all every 15 s.
import { queryOptions } from "@tanstack/react-query";
import { overviewShape, serverShape, serversShape, widgetShape } from "../../foundation/api/queries";
import { api, request } from "../../foundation/api/request";
import { list, obj, opt } from "../../foundation/api/shape";
import { samplesShape } from "../../infrastructure/charts/queries";
import type { CollectorRecord, ServerRecord } from "../../infrastructure/map";
import type { LiveSummary } from "../../infrastructure/types";
import type { Overview, WidgetRecord } from "../types";
import type { TopologyAnswer } from "./globalMap";
import { answerPoints } from "./traffic";

const seg = encodeURIComponent;
const WALL = { retry: false, refetchOnWindowFocus: false, staleTime: 0 } as const;

const serverDetailShape = obj({ server: opt(serverShape), samples: opt(list(obj())) });
const topologyShape = obj({ topology: opt(obj()), collectors: opt(list(obj())) });

export type LiveServer = { server?: ServerRecord; samples?: CollectorRecord[]; live?: LiveSummary };

const aborted = (err: unknown, signal?: AbortSignal) => !!signal?.aborted || (err instanceof DOMException && err.name === "AbortError");

/** The server with fresh samples: its live reading when it has one, else its stored detail. */
export async function readLiveServer(id: string, signal?: AbortSignal): Promise<LiveServer> {
  try {
    const answer = await request<LiveServer>("POST", "/api/servers/" + seg(id) + "/live", {}, signal);
    if (answer && answer.live && answer.server?.id === id) return answer;
  } catch (err) {
    if (aborted(err, signal)) throw err;
  }
  const detail = await api.get<LiveServer>("/api/servers/" + seg(id), signal, serverDetailShape);
  // A stored detail is not a live reading, whatever it carries.
  return { server: detail?.server, samples: detail?.samples };
}

export const healthOverviewQuery = () =>
  queryOptions({ queryKey: ["health", "overview"], queryFn: ({ signal }) => api.get<Overview>("/api/overview", signal, overviewShape), ...WALL });

export const healthServersQuery = () =>
  queryOptions({ queryKey: ["health", "servers"], queryFn: ({ signal }) => api.get<ServerRecord[]>("/api/servers", signal, serversShape), ...WALL });

export const topologyQuery = (projectId: string) =>
  queryOptions({
    queryKey: ["health", "topology", projectId],
    queryFn: ({ signal }) => api.get<TopologyAnswer>("/api/projects/" + seg(projectId) + "/topology", signal, topologyShape),
    ...WALL,
  });

export const liveServerQuery = (serverId: string) =>
  queryOptions({ queryKey: ["health", "live", serverId], queryFn: ({ signal }) => readLiveServer(serverId, signal), ...WALL });

export const trafficBoardQuery = (enabled: boolean) =>
  queryOptions({
    queryKey: ["health", "traffic"],
    queryFn: ({ signal }) => api.get<WidgetRecord[]>("/api/boards/overview?range=24h", signal, list(widgetShape)),
    enabled,
    ...WALL,
  });

export const trafficMetricQuery = (project: string, metric: string) =>
  queryOptions({
    queryKey: ["health", "traffic", project, metric],
    queryFn: async ({ signal }) =>
      answerPoints(
        await api.get<unknown>(`/api/metrics?project=${seg(project)}&metric=${seg(metric)}&range=24h&points=86400`, signal, samplesShape),
      ),
    ...WALL,
  });
