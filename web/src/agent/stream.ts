// Pure rules of the chat: applying session events, merging transcript reads, merging list pages.
import type { AgentEvent, Item, SessionSummary } from "./types";

export type StreamState = {
  items: Item[];
  busy: boolean;
  /** A tool that changes what the project views show finished during this run. */
  boardChanged: boolean;
};

const obj = (v: unknown): Record<string, unknown> | null =>
  v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
const str = (v: unknown) => (typeof v === "string" ? v : "");

/** Tools whose finished run means the project, overview and friends should be read again. */
export function changesBoard(name: string): boolean {
  return name.startsWith("cv_upsert_") || name === "cv_set_topology" || name === "cv_monitor_resource";
}

export const REFETCH_AFTER_RUN = ["project", "overview", "servers", "alerts", "delivery", "repository-links"] as const;

/** The event's type when it is one the chat acts on, else null (ignored). */
export function eventType(ev: AgentEvent): "item" | "delta" | "tool_progress" | "status" | null {
  const t = ev?.type;
  return t === "item" || t === "delta" || t === "tool_progress" || t === "status" ? t : null;
}

/**
 * Applies a batch of events in arrival order. Items created by an earlier event of the batch are
 * found by later ones. The input state is not changed.
 */
export function applyEvents(state: StreamState, events: AgentEvent[]): StreamState {
  if (!events.length) return state;
  const items = state.items.slice();
  const index = new Map<string, number>();
  items.forEach((it, i) => index.set(it.id, i));
  let { busy, boardChanged } = state;
  const put = (it: Item) => {
    const at = index.get(it.id);
    if (at === undefined) {
      index.set(it.id, items.length);
      items.push(it);
    } else items[at] = it;
  };

  for (const ev of events) {
    const type = eventType(ev);
    const data = obj(ev.data);
    if (!type || !data) continue;
    if (type === "status") {
      busy = data.busy === true;
      continue;
    }
    const id = str(data.id);
    if (!id) continue;
    const at = index.get(id);
    const current = at === undefined ? undefined : items[at];

    if (type === "item") {
      const next = { ...(data as Item) };
      delete next.streaming;
      const tool = next.role === "tool" ? obj(next.tool) : null;
      if (tool) {
        if (tool.status === "running") busy = true;
        else if (changesBoard(str(tool.name))) boardChanged = true;
        // Output seen while running stays previewable once the step is done.
        const before = current?.tool;
        if (current?.progressSeen || (before?.status === "running" && str(before.result) !== "") || (tool.status === "running" && str(tool.result) !== ""))
          next.progressSeen = true;
      }
      put(next);
    } else if (type === "tool_progress") {
      if (!current?.tool || current.tool.status !== "running") continue;
      put({ ...current, tool: { ...current.tool, result: str(data.text) }, progressSeen: true });
    } else {
      const piece = str(data.text);
      const text = current?.text ?? "";
      const offset = typeof data.offset === "number" && Number.isFinite(data.offset) && data.offset >= 0 ? data.offset : text.length;
      busy = true;
      // A repeat of text already shown changes nothing.
      if (text.length >= offset + piece.length) continue;
      const nextText = text.slice(0, offset) + piece;
      if (current) put({ ...current, text: nextText, streaming: true });
      else put({ id, role: str(data.role) || "assistant", at: str(data.at) || undefined, text: nextText, streaming: true });
    }
  }
  return { items, busy, boardChanged };
}

/**
 * Merges a transcript read into the items shown. `eventsArrived`: session events came in while the
 * read was under way, so what is shown may be newer than what was returned.
 */
export function mergeTranscript(shown: Item[], returned: Item[], eventsArrived: boolean): Item[] {
  if (!shown.length) return returned.slice();
  const shownById = new Map(shown.map((it) => [it.id, it]));
  const merged = returned.map((r) => {
    const s = shownById.get(r.id);
    if (!eventsArrived || !s) {
      // The server's copy wins; keep the page-side mark that output was seen. An unchanged item
      // keeps its object, so a re-read does not render the transcript again.
      const next = s?.progressSeen ? { ...r, progressSeen: true } : r;
      return s && JSON.stringify(s) === JSON.stringify(next) ? s : next;
    }
    if (s.streaming && (r.text ?? "").length > (s.text ?? "").length) return { ...s, text: r.text };
    return s;
  });
  const returnedIds = new Set(returned.map((r) => r.id));
  const first = shown.findIndex((s) => returnedIds.has(s.id));
  if (first < 0) return eventsArrived ? [...merged, ...shown] : [...shown, ...merged];
  return [...shown.slice(0, first), ...merged, ...shown.slice(first).filter((s) => !returnedIds.has(s.id))];
}

const updatedOf = (s: SessionSummary) => Date.parse(s.updatedAt || s.createdAt || "") || 0;

export function sortSessions(list: SessionSummary[]): SessionSummary[] {
  return list.slice().sort((a, b) => updatedOf(b) - updatedOf(a));
}

/** A refreshed first page goes in front of the sessions already loaded; pages loaded earlier stay. */
export function mergeSessionPage(loaded: SessionSummary[], page: SessionSummary[]): SessionSummary[] {
  const sorted = sortSessions(page);
  const ids = new Set(sorted.map((s) => s.id));
  return [...sorted, ...loaded.filter((s) => !ids.has(s.id))];
}

/** A next page goes after the sessions already loaded. */
export function appendSessionPage(loaded: SessionSummary[], page: SessionSummary[]): SessionSummary[] {
  const ids = new Set(loaded.map((s) => s.id));
  return [...loaded, ...sortSessions(page).filter((s) => !ids.has(s.id))];
}

export const sessionTitle = (s: { title?: string } | null | undefined) => (s?.title ? s.title : "新会话");

/** Local search over loaded sessions: title (or "新会话"), ignoring case. */
export function matchesSearch(s: SessionSummary, q: string): boolean {
  const needle = q.trim().toLowerCase();
  return !needle || sessionTitle(s).toLowerCase().includes(needle);
}

/** What the history pane lists during a search: the server's answer and the local matches. */
export function searchView(results: SessionSummary[] | null, loaded: SessionSummary[], q: string): SessionSummary[] {
  const local = loaded.filter((s) => matchesSearch(s, q));
  if (!results) return local;
  const ids = new Set(results.map((s) => s.id));
  return sortSessions([...results, ...local.filter((s) => !ids.has(s.id))]);
}

export const PAGE_SIZE = 12;
export const TURNS = 6;

export function sessionCountText(s: SessionSummary): string {
  return typeof s.turns === "number" ? `${s.turns} 轮对话` : `${s.items ?? 0} 条消息`;
}

export function chatStorageKey(connectionId: string, projectId: string): string {
  return "cv.chat." + connectionId + "." + projectId;
}
