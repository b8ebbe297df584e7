import { queryOptions } from "@tanstack/react-query";
import { api } from "../foundation/api/request";
import { list, obj, opt, records, str, text } from "../foundation/api/shape";
import { readKeys, type AgentKey } from "./model";

const KEYS = "/api/external-agent/keys";
const one = (id: string) => KEYS + "/" + encodeURIComponent(id);

export const keysShape = obj({
  keys: list(obj({ id: str, name: text, scope: text, credentials: opt(list(str)), createdAt: text, expiresAt: text, lastUsed: text })),
  credentials: records({ name: text, kind: text, target: text }),
});

export const keysQuery = (connectionId: string) =>
  queryOptions({
    queryKey: ["external-keys", connectionId],
    queryFn: async ({ signal }) => readKeys(await api.get<unknown>(KEYS, signal, keysShape)),
    refetchInterval: 30_000,
    refetchOnMount: "always",
    retry: false,
  });

export const createKey = (body: { name: string; scope: string; credentials: string[] }) => api.post<AgentKey>(KEYS, body, obj({ id: str }));

/** The key's token; an answer without one is a failure. */
export async function revealKey(id: string): Promise<string> {
  const answer = await api.post<{ token?: unknown } | null>(one(id) + "/reveal", {}, obj({ token: str }));
  const token = answer && typeof answer.token === "string" ? answer.token : "";
  if (!token) throw new Error("未获取到密钥");
  return token;
}

export const revokeKey = (id: string) => api.delete(one(id));

export const getSchema = (scope: string | undefined) =>
  api.get<unknown>("/api/external-agent/schema?scope=" + encodeURIComponent(scope || "ops"));
