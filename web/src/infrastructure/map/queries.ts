import { queryOptions } from "@tanstack/react-query";
import { api } from "../../foundation/api/request";
import { list, obj, text } from "../../foundation/api/shape";
import type { RepositoryLink } from "./types";

export const repositoryLinksShape = list(obj({ projectId: text, resourceId: text, name: text, url: text, branch: text, head: text }));

export const getRepositoryLinks = (signal?: AbortSignal) =>
  api.get<RepositoryLink[]>("/api/repository-links", signal, repositoryLinksShape);

/** Git links on map cards; read-only maps never ask. */
export const repositoryLinksQuery = (enabled = true) =>
  queryOptions({
    queryKey: ["repository-links"],
    queryFn: ({ signal }) => getRepositoryLinks(signal),
    refetchInterval: 60_000,
    retry: false,
    enabled,
  });
