import { queryOptions } from "@tanstack/react-query";
import { api } from "../../foundation/api/request";
import type { RepositoryLink } from "./types";

export const getRepositoryLinks = (signal?: AbortSignal) =>
  api.get<RepositoryLink[]>("/api/repository-links", signal).then((v) => (Array.isArray(v) ? v : []));

/** Git links on map cards; read-only maps never ask. */
export const repositoryLinksQuery = (enabled = true) =>
  queryOptions({
    queryKey: ["repository-links"],
    queryFn: ({ signal }) => getRepositoryLinks(signal),
    refetchInterval: 60_000,
    retry: false,
    enabled,
  });
