// The infrastructure endpoints: plain fetchers and the query options of the server screens.

import { queryOptions } from "@tanstack/react-query";
import { serverShape } from "../foundation/api/queries";
import { api, queryClient } from "../foundation/api/request";
import { anything, dict, list, obj, opt, records, str, text } from "../foundation/api/shape";
import type { DiscoverResult, ServerDetail } from "./types";

const seg = encodeURIComponent;

export const serverDetailShape = obj({
  server: opt(serverShape),
  projects: records({ name: text }),
  samples: opt(list(obj({ id: text, type: text, status: text }))),
  live: opt(obj()),
});
const discoverShape = obj({
  facts: opt(dict(anything)),
  containers: opt(list(obj({ name: text, image: text, state: text, status: text, ports: text }))),
  dockerNote: text,
  disks: opt(list(str)),
});

export const patchCollector = (id: string, body: { interval: number } | { enabled: boolean }) =>
  api.patch("/api/collectors/" + seg(id), body);
export const runCollector = (id: string) => api.post<unknown>("/api/collectors/" + seg(id) + "/run", {}, obj({ status: text, message: text }));
export const deleteCollector = (id: string) => api.delete("/api/collectors/" + seg(id));
export const saveSource = (projectId: string, body: object) =>
  api.post<unknown>("/api/projects/" + seg(projectId) + "/sources", body, obj({ status: text, values: opt(obj()) }));
export const deleteResource = (id: string) => api.delete("/api/resources/" + seg(id));

export type AddServerBody = { name: string; host: string; port: number; user: string; password: string; privateKey: string };

export const addServer = (body: AddServerBody) => api.post<unknown>("/api/servers", body);
export const discoverServer = (id: string) => api.post<DiscoverResult>("/api/servers/" + seg(id) + "/discover", {}, discoverShape);
export const monitorServer = (id: string, body: { projectId: string; interval: number }) =>
  api.post<unknown>("/api/servers/" + seg(id) + "/monitor", body);
export const resetHostKey = (id: string) => api.patch("/api/servers/" + seg(id), { resetHostKey: true });
export const deleteServer = (id: string) => api.delete("/api/servers/" + seg(id));

/** The server detail; it does not poll while live readings of the server are held. */
export const serverDetailQuery = (id: string) =>
  queryOptions({
    queryKey: ["servers", id],
    queryFn: ({ signal }) => api.get<ServerDetail>("/api/servers/" + seg(id), signal, serverDetailShape),
    refetchInterval: () => (queryClient.getQueryData(["live-server", id]) === true ? false : 30_000),
  });
