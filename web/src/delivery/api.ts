import { queryOptions } from "@tanstack/react-query";
import { api, invalidate, invalidateKey } from "../foundation/api/request";
import { obj, records, text } from "../foundation/api/shape";

const path = (projectId: string) => "/api/projects/" + encodeURIComponent(projectId) + "/delivery";

export const deliveryShape = obj({
  repos: records({ name: text, url: text, branch: text, head: text, error: text }),
  releases: records({ repoId: text, sha: text, version: text, at: text, status: text }),
  tickets: records({ title: text, at: text, status: text, severity: text }),
});

export const getDelivery = (projectId: string, signal?: AbortSignal) => api.get<unknown>(path(projectId), signal, deliveryShape);

export const deliveryQuery = (projectId: string) =>
  queryOptions({
    queryKey: ["delivery", projectId],
    queryFn: ({ signal }) => getDelivery(projectId, signal),
    refetchInterval: 15_000,
  });

/** One delivery operation; afterwards the links across projects and this project's state refetch. */
export async function deliveryOp<T = unknown>(projectId: string, body: Record<string, unknown>): Promise<T> {
  const result = await api.post<T>(path(projectId), body);
  await Promise.all([invalidate("repository-links"), invalidateKey(["delivery", projectId])]);
  return result;
}
