import { QueryClient, type QueryKey } from "@tanstack/react-query";

/** The one query cache, shared by every view and discarded whole on a switch of connection. */
export const queryClient = new QueryClient({
  defaultOptions: {
    queries: { staleTime: 10_000, retry: 1, refetchOnWindowFocus: true },
  },
});

/** Drops every cached query (and cancels those in flight) so nothing of one server shows under another. */
export function resetQueryClient(): void {
  queryClient.clear();
}

/** Marks stale every query whose key begins with one of the names; shown ones refetch at once. */
export function invalidate(...names: string[]): Promise<void> {
  return Promise.all(names.map((name) => queryClient.invalidateQueries({ queryKey: [name] }))).then(() => undefined);
}

/** Like `invalidate`, for a longer prefix such as ["project", id]. */
export function invalidateKey(key: QueryKey): Promise<void> {
  return queryClient.invalidateQueries({ queryKey: key });
}
