// The agent endpoints, each a plain call through the one request function.
import { api } from "../foundation/api/request";
import { bool, count, list, obj, opt, str, text } from "../foundation/api/shape";
import { openStream } from "../foundation/api/stream";
import { PAGE_SIZE, TURNS } from "./stream";
import type { SessionSummary, Transcript } from "./types";

const seg = (v: string) => encodeURIComponent(v);
const base = (id: string) => "/api/agent/sessions/" + seg(id);

export const sessionsShape = list(obj({ id: str, projectId: text, title: text, createdAt: text, updatedAt: text, items: count, turns: count }));
export const transcriptShape = obj({
  session: obj({ id: str, projectId: text, title: text, items: list(obj()) }),
  busy: opt(bool),
  hasMore: opt(bool),
});
const created = obj({ id: str });

export type ChatApi = {
  listSessions(projectId: string, opts?: { q?: string; before?: string }): Promise<SessionSummary[]>;
  createSession(projectId: string): Promise<{ id: string }>;
  readTranscript(id: string, before?: string): Promise<Transcript>;
  sendPrompt(id: string, text: string): Promise<unknown>;
  abort(id: string): Promise<unknown>;
  rename(id: string, title: string): Promise<unknown>;
  remove(id: string): Promise<unknown>;
  answer(id: string, requestId: string, answer: Record<string, string[]>): Promise<unknown>;
  relay(id: string, url: string): Promise<{ result?: string }>;
  submitForm(id: string, requestId: string, values: Record<string, string>): Promise<unknown>;
  subscribe(id: string, onMessage: (msg: unknown) => void, onConnection: (connected: boolean) => void): () => void;
};

export const chatApi: ChatApi = {
  async listSessions(projectId, opts = {}) {
    let path = "/api/agent/sessions?project=" + seg(projectId) + "&limit=" + PAGE_SIZE;
    if (opts.q) path += "&q=" + seg(opts.q);
    if (opts.before) path += "&before=" + seg(opts.before);
    return api.get<SessionSummary[]>(path, undefined, sessionsShape);
  },
  createSession: (projectId) => api.post<{ id: string }>("/api/agent/sessions", { projectId }, created),
  readTranscript: (id, before) =>
    api.get<Transcript>(base(id) + "?turns=" + TURNS + (before ? "&before=" + seg(before) : ""), undefined, transcriptShape),
  sendPrompt: (id, text) => api.post(base(id) + "/prompt", { text }),
  abort: (id) => api.post(base(id) + "/abort", {}),
  rename: (id, title) => api.patch(base(id), { title: title.trim() }),
  remove: (id) => api.delete(base(id)),
  answer: (id, requestId, answer) => api.post(base(id) + "/answer", { requestId, answer }),
  relay: (id, url) => api.post<{ result?: string }>(base(id) + "/relay", { url }, opt(obj({ result: text }))),
  submitForm: (id, requestId, values) => api.post(base(id) + "/form", { requestId, values }),
  subscribe: (id, onMessage, onConnection) => openStream(base(id) + "/stream", onMessage, onConnection),
};
