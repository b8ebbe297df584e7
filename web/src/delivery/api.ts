import { queryOptions } from "@tanstack/react-query";
import { api, invalidate, invalidateKey } from "../foundation/api/request";

const path = (projectId: string) => "/api/projects/" + encodeURIComponent(projectId) + "/delivery";

export const getDelivery = (projectId: string, signal?: AbortSignal) => api.get<unknown>(path(projectId), signal);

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
