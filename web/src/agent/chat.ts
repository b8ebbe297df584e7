// One chat view's state and the requests behind it, without any React: the view subscribes.
import { errorMessage } from "../foundation/display/errorLine";
import type { ChatApi } from "./api";
import {
  PAGE_SIZE,
  REFETCH_AFTER_RUN,
  appendSessionPage,
  applyEvents,
  chatStorageKey,
  eventType,
  mergeSessionPage,
  mergeTranscript,
  searchView,
  sortSessions,
} from "./stream";
import type { RunNotice } from "../foundation/host/notifications";
import type { AgentEvent, Item, SessionSummary } from "./types";

export const LIST_FAILED = "无法载入会话列表，点此重试";
export const READ_FAILED = "读取对话失败，点此重试";
export const SEARCH_DELAY_MS = 220;

export type ChatState = {
  projectId: string;
  sessions: SessionSummary[];
  listMore: boolean;
  search: string;
  searchResults: SessionSummary[] | null;
  searchMore: boolean;
  loadingSessions: boolean;
  selectedId: string | null;
  /** The title from the last transcript read, for sessions not (yet) in the list. */
  readTitle: string;
  items: Item[];
  busy: boolean;
  hasMore: boolean;
  loadingOlder: boolean;
  sending: boolean;
  loading: boolean;
  disconnected: boolean;
  error: string | null;
  composer: string;
  /** Counts session changes whose first read ended: the view then jumps to the bottom. */
  openedSeq: number;
  /** Counts prompts sent: the view then scrolls to the bottom. */
  sentSeq: number;
};

export type ChatDeps = {
  api: ChatApi;
  connectionId: string;
  storage: { get(key: string): string | null; set(key: string, value: string): void; remove(key: string): void };
  notify(text: string, kind?: "info" | "error"): void;
  invalidate(...names: string[]): void;
  /** Runs cb at the next animation frame; returns a cancel. */
  frame(cb: () => void): () => void;
  /** Calls cb whenever the document becomes visible; returns the unsubscribe. */
  onVisible(cb: () => void): () => void;
  setTimeout(cb: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  /** A run of the followed session waits for the user or has finished. */
  onRun?(n: RunNotice): void;
};

type Subscription = { alive: boolean; connectedOnce: boolean; stop: () => void };

export class ChatController {
  private state: ChatState;
  private listeners = new Set<() => void>();
  private drafts = new Map<string, string>();
  private draftHandedIn: boolean;
  private scopeSeq = 0;
  private readSeq = 0;
  private eventCount = 0;
  private firstRead = true;
  private sub: Subscription | null = null;
  private queue: AgentEvent[] = [];
  private cancelFrame: (() => void) | null = null;
  private boardChanged = false;
  private searchTimer: unknown = null;
  private pagesLoaded = 0;
  private stopVisible: (() => void) | null = null;
  private disposed = false;
  private creating = false;
  /** A prompt sent while "新会话" is still being made: it goes to that session once it exists. */
  private pendingPrompt: string | null = null;
  /** The composer's text when the scope began loading: anything else was typed during the load. */
  private composerAtOpen = "";

  constructor(
    private deps: ChatDeps,
    projectId: string,
    draft?: string,
  ) {
    this.draftHandedIn = !!draft;
    this.state = {
      projectId,
      sessions: [],
      listMore: false,
      search: "",
      searchResults: null,
      searchMore: false,
      loadingSessions: false,
      selectedId: null,
      readTitle: "",
      items: [],
      busy: false,
      hasMore: false,
      loadingOlder: false,
      sending: false,
      loading: true,
      disconnected: false,
      error: null,
      composer: draft ?? "",
      openedSeq: 0,
      sentSeq: 0,
    };
  }

  get api() {
    return this.deps.api;
  }

  // Store protocol for useSyncExternalStore.
  getState = () => this.state;
  subscribe = (l: () => void) => {
    this.listeners.add(l);
    return () => void this.listeners.delete(l);
  };

  private set(patch: Partial<ChatState>) {
    this.state = { ...this.state, ...patch };
    for (const l of this.listeners) l();
  }

  private get key() {
    return chatStorageKey(this.deps.connectionId, this.state.projectId);
  }

  start() {
    this.disposed = false;
    this.stopVisible?.();
    this.stopVisible = this.deps.onVisible(() => {
      if (this.state.selectedId) void this.read(this.state.selectedId);
    });
    void this.openScope();
  }

  dispose() {
    this.disposed = true;
    this.scopeSeq++;
    this.readSeq++;
    this.unsubscribe();
    this.stopVisible?.();
    if (this.searchTimer !== null) this.deps.clearTimeout(this.searchTimer);
    this.listeners.clear();
  }

  private unsubscribe() {
    if (this.sub) {
      this.sub.alive = false;
      this.sub.stop();
      this.sub = null;
    }
    this.cancelFrame?.();
    this.cancelFrame = null;
    this.queue = [];
  }

  private stashDraft() {
    this.drafts.set(this.state.selectedId ?? "", this.state.composer);
  }

  /** Loads the scope's list and picks a session: on start, on "同步会话" and on the error banner. */
  async openScope() {
    const seq = ++this.scopeSeq;
    this.readSeq++;
    this.stashDraft();
    this.unsubscribe();
    this.set({
      items: [],
      selectedId: null,
      readTitle: "",
      sessions: [],
      listMore: false,
      loadingSessions: false,
      error: null,
      loading: true,
      busy: false,
      hasMore: false,
      disconnected: false,
      composer: this.drafts.get("") ?? "",
    });
    this.composerAtOpen = this.state.composer;
    let list: SessionSummary[] = [];
    let error: string | null = null;
    try {
      list = sortSessions(await this.deps.api.listSessions(this.state.projectId));
    } catch {
      error = LIST_FAILED;
    }
    if (seq !== this.scopeSeq) return;
    this.pagesLoaded = 1;
    this.set({ sessions: list, listMore: list.length === PAGE_SIZE, error });
    if (list.length && !this.draftHandedIn) {
      const stored = this.deps.storage.get(this.key);
      // Text typed while the list loaded belongs to the session that opens, not to the empty scope.
      const typed = this.state.composer !== this.composerAtOpen ? this.state.composer : null;
      this.selectNow((list.find((s) => s.id === stored) ?? list[0]).id, typed === null);
      if (typed !== null) this.set({ composer: typed });
    } else this.set({ loading: false });
  }

  /** A click on a history entry. */
  select(id: string) {
    if (this.state.sending || id === this.state.selectedId) return;
    this.selectNow(id);
  }

  private selectNow(id: string, stash = true) {
    if (stash) this.stashDraft();
    this.unsubscribe();
    this.readSeq++;
    this.firstRead = true;
    this.boardChanged = false;
    this.draftHandedIn = false;
    this.set({
      selectedId: id,
      readTitle: "",
      items: [],
      loading: true,
      busy: false,
      hasMore: false,
      loadingOlder: false,
      error: null,
      disconnected: false,
      composer: this.drafts.get(id) ?? "",
    });
    this.deps.storage.set(this.key, id);
    this.follow(id);
    void this.read(id);
  }

  private follow(id: string) {
    const sub: Subscription = { alive: true, connectedOnce: false, stop: () => {} };
    this.sub = sub;
    sub.stop = this.deps.api.subscribe(
      id,
      (msg) => {
        if (sub.alive) this.onEvent(msg as AgentEvent);
      },
      (connected) => {
        if (!sub.alive) return;
        if (!connected) {
          this.set({ disconnected: true });
          return;
        }
        const again = sub.connectedOnce;
        sub.connectedOnce = true;
        this.set({ disconnected: false });
        // Events sent while the stream was down are only in the transcript.
        if (again) void this.read(id);
      },
    );
  }

  private async read(id: string) {
    const seq = ++this.readSeq;
    const eventsBefore = this.eventCount;
    let t;
    try {
      t = await this.deps.api.readTranscript(id);
    } catch {
      if (seq === this.readSeq && this.state.selectedId === id) this.set({ loading: false, error: READ_FAILED });
      return;
    }
    if (seq !== this.readSeq || this.state.selectedId !== id || this.disposed) return;
    this.flush();
    const arrived = this.eventCount !== eventsBefore;
    const returned = Array.isArray(t?.session?.items) ? t.session.items : [];
    const wasLoading = this.state.loading;
    this.set({
      items: mergeTranscript(this.state.items, returned, arrived),
      busy: arrived ? this.state.busy : !!t.busy,
      hasMore: this.firstRead ? !!t.hasMore : this.state.hasMore,
      readTitle: typeof t?.session?.title === "string" ? t.session.title : this.state.readTitle,
      loading: false,
      error: null,
      openedSeq: wasLoading ? this.state.openedSeq + 1 : this.state.openedSeq,
    });
    this.firstRead = false;
  }

  private onEvent(msg: AgentEvent) {
    const type = eventType(msg);
    if (!type) return;
    this.eventCount++;
    if (type !== "status") {
      if (type === "item" && this.asksAnew(msg)) this.runNotice("waiting");
      this.queue.push(msg);
      if (!this.cancelFrame) this.cancelFrame = this.deps.frame(() => this.flush());
      return;
    }
    const wasBusy = this.state.busy;
    this.queue.push(msg);
    this.flush();
    if (wasBusy && !this.state.busy) this.runNotice("finished");
    if (!this.state.busy) {
      if (this.boardChanged) {
        this.boardChanged = false;
        this.deps.invalidate(...REFETCH_AFTER_RUN);
      }
      void this.refreshList();
    }
  }

  /** A card that waits for the user (question, authorization, form) the transcript does not hold yet. */
  private asksAnew(msg: AgentEvent): boolean {
    const item = msg.data as Partial<Item> | undefined;
    const waits =
      (item?.role === "ask" && !item.ask?.answered) ||
      (item?.role === "link" && !!item.link && !item.link.done) ||
      (item?.role === "form" && !!item.form && !item.form.submitted);
    if (!item || !waits) return false;
    return !this.state.items.some((i) => i.id === item.id) && !this.queue.some((q) => (q.data as Partial<Item>)?.id === item.id);
  }

  private runNotice(kind: RunNotice["kind"]) {
    const sessionId = this.state.selectedId;
    if (!sessionId || !this.deps.onRun) return;
    this.deps.onRun({ kind, sessionId, projectId: this.state.projectId, title: this.title(null) });
  }

  /** Applies the queued events together. */
  private flush() {
    this.cancelFrame?.();
    this.cancelFrame = null;
    if (!this.queue.length) return;
    const events = this.queue;
    this.queue = [];
    const next = applyEvents({ items: this.state.items, busy: this.state.busy, boardChanged: this.boardChanged }, events);
    this.boardChanged = next.boardChanged;
    this.set({ items: next.items, busy: next.busy });
  }

  setComposer(text: string) {
    this.set({ composer: text });
  }

  /** Sends the composer's text, or a quick prompt's. */
  async send(text?: string) {
    const prompt = text ?? this.state.composer;
    if (!prompt.trim() || this.state.sending) return;
    if (this.creating) {
      this.pendingPrompt = prompt;
      this.set({ sending: true, composer: "", sentSeq: this.state.sentSeq + 1 });
      return;
    }
    if (this.state.loading) return;
    this.set({ sending: true, composer: "", sentSeq: this.state.sentSeq + 1 });
    await this.deliver(prompt);
  }

  private async deliver(prompt: string) {
    try {
      let id = this.state.selectedId;
      if (!id) {
        id = (await this.deps.api.createSession(this.state.projectId)).id;
        if (this.disposed) return;
        const typed = this.state.composer;
        this.selectNow(id, false);
        if (typed) this.set({ composer: typed });
      }
      await this.deps.api.sendPrompt(id, prompt);
      this.set({ sending: false });
      void this.refreshList();
    } catch (err) {
      this.deps.notify(errorMessage(err), "error");
      this.set({ sending: false, composer: this.putBack(prompt) });
    }
  }

  /** A prompt that could not go out returns to the composer, ahead of anything typed since. */
  private putBack(prompt: string) {
    const typed = this.state.composer;
    return typed.trim() ? prompt + "\n" + typed : prompt;
  }

  async newSession(): Promise<boolean> {
    if (this.state.sending || this.creating) return false;
    // The current session keeps its draft; what is typed from now on belongs to the new one.
    this.stashDraft();
    const kept = this.state.composer;
    this.creating = true;
    this.pendingPrompt = null;
    this.set({ composer: "" });
    let id: string;
    try {
      id = (await this.deps.api.createSession(this.state.projectId)).id;
    } catch (err) {
      this.creating = false;
      this.deps.notify(errorMessage(err), "error");
      const pending = this.takePending();
      if (pending !== null) this.set({ sending: false, composer: this.putBack(pending) });
      else if (!this.state.composer) this.set({ composer: kept });
      return false;
    }
    this.creating = false;
    const pending = this.takePending();
    if (this.disposed) return false;
    if (this.searchTimer !== null) this.deps.clearTimeout(this.searchTimer);
    this.set({ search: "", searchResults: null, searchMore: false });
    const typed = this.state.composer;
    this.selectNow(id, false);
    if (typed) this.set({ composer: typed });
    if (pending !== null) await this.deliver(pending);
    else void this.refreshList();
    return true;
  }

  private takePending() {
    const p = this.pendingPrompt;
    this.pendingPrompt = null;
    return p;
  }

  async stop() {
    const id = this.state.selectedId;
    if (!id) return;
    try {
      await this.deps.api.abort(id);
    } catch {
      this.deps.notify("停止失败，请检查连接", "error");
    }
  }

  async rename(id: string, title: string): Promise<boolean> {
    const next = title.trim();
    try {
      await this.deps.api.rename(id, next);
    } catch (err) {
      this.deps.notify(errorMessage(err), "error");
      return false;
    }
    const retitle = (list: SessionSummary[]) => list.map((s) => (s.id === id ? { ...s, title: next } : s));
    this.set({
      sessions: retitle(this.state.sessions),
      searchResults: this.state.searchResults ? retitle(this.state.searchResults) : null,
      readTitle: this.state.selectedId === id ? next : this.state.readTitle,
    });
    this.deps.notify("已修改会话标题");
    void this.refreshList();
    return true;
  }

  async remove(id: string): Promise<boolean> {
    try {
      await this.deps.api.remove(id);
    } catch (err) {
      this.deps.notify(errorMessage(err), "error");
      return false;
    }
    this.drafts.delete(id);
    const sessions = this.state.sessions.filter((s) => s.id !== id);
    this.set({ sessions, searchResults: this.state.searchResults?.filter((s) => s.id !== id) ?? null });
    if (this.state.selectedId === id) {
      this.deps.storage.remove(this.key);
      const next = sessions[0];
      if (next) this.selectNow(next.id, false);
      else {
        this.unsubscribe();
        this.readSeq++;
        this.set({ selectedId: null, readTitle: "", items: [], busy: false, hasMore: false, loading: false, composer: this.drafts.get("") ?? "" });
      }
    }
    this.deps.notify("已删除会话");
    void this.refreshList();
    return true;
  }

  /** Reads the first list page again and puts it in front of what is loaded. */
  async refreshList() {
    const seq = this.scopeSeq;
    let page: SessionSummary[];
    try {
      page = await this.deps.api.listSessions(this.state.projectId);
    } catch {
      return;
    }
    if (seq !== this.scopeSeq) return;
    this.set({
      sessions: mergeSessionPage(this.state.sessions, page),
      listMore: this.pagesLoaded <= 1 ? page.length === PAGE_SIZE : this.state.listMore,
    });
  }

  setSearch(text: string) {
    this.set({ search: text });
    if (this.searchTimer !== null) this.deps.clearTimeout(this.searchTimer);
    this.searchTimer = null;
    const q = text.trim();
    if (!q) {
      this.set({ searchResults: null, searchMore: false });
      return;
    }
    this.searchTimer = this.deps.setTimeout(() => {
      this.searchTimer = null;
      void this.runSearch(q);
    }, SEARCH_DELAY_MS);
  }

  private async runSearch(q: string) {
    const seq = this.scopeSeq;
    try {
      const page = await this.deps.api.listSessions(this.state.projectId, { q });
      if (seq !== this.scopeSeq || this.state.search.trim() !== q) return;
      const results = sortSessions(page);
      this.set({ searchResults: results, searchMore: page.length >= PAGE_SIZE });
    } catch (err) {
      if (this.state.search.trim() === q) this.deps.notify(errorMessage(err), "error");
    }
  }

  /** The entries the history pane shows. */
  shownSessions(state: Pick<ChatState, "search" | "searchResults" | "sessions"> = this.state): SessionSummary[] {
    return state.search.trim() ? searchView(state.searchResults, state.sessions, state.search) : state.sessions;
  }

  moreSessions(state = this.state): boolean {
    if (!state.search.trim()) return state.listMore;
    return state.searchMore && (state.searchResults?.length ?? 0) >= PAGE_SIZE;
  }

  async loadMoreSessions() {
    const s = this.state;
    if (s.loadingSessions || !this.moreSessions(s)) return;
    const shown = this.shownSessions(s);
    const last = shown[shown.length - 1];
    if (!last) return;
    const q = s.search.trim();
    const seq = this.scopeSeq;
    this.set({ loadingSessions: true });
    try {
      const page = await this.deps.api.listSessions(s.projectId, { q: q || undefined, before: last.id });
      if (seq !== this.scopeSeq) return;
      if (q) {
        if (this.state.search.trim() !== q) return;
        this.set({ searchResults: appendSessionPage(this.state.searchResults ?? [], page), searchMore: page.length >= PAGE_SIZE });
      } else {
        this.pagesLoaded++;
        this.set({ sessions: appendSessionPage(this.state.sessions, page), listMore: page.length === PAGE_SIZE });
      }
    } catch {
      this.deps.notify("历史会话加载失败", "error");
    } finally {
      if (seq === this.scopeSeq) this.set({ loadingSessions: false });
    }
  }

  /** Reads the turns before the first shown item; true when items were put in front. */
  async loadOlder(): Promise<boolean> {
    const s = this.state;
    const id = s.selectedId;
    if (!id || !s.hasMore || s.loadingOlder || s.loading || !s.items.length) return false;
    this.set({ loadingOlder: true });
    try {
      const t = await this.deps.api.readTranscript(id, s.items[0].id);
      if (this.state.selectedId !== id) return false;
      const returned = Array.isArray(t?.session?.items) ? t.session.items : [];
      const shown = new Set(this.state.items.map((it) => it.id));
      const fresh = returned.filter((it) => !shown.has(it.id));
      this.set({ items: [...fresh, ...this.state.items], hasMore: !!t.hasMore && returned.length > 0 });
      return fresh.length > 0;
    } catch (err) {
      if (this.state.selectedId === id) this.deps.notify(errorMessage(err), "error");
      return false;
    } finally {
      if (this.state.selectedId === id) this.set({ loadingOlder: false });
    }
  }

  /** Every item of the selected session, reading all earlier turns first; null when a read failed. */
  async wholeTranscript(): Promise<{ items: Item[]; busy: boolean } | null> {
    const id = this.state.selectedId;
    while (this.state.hasMore && this.state.selectedId === id) {
      if (this.state.loadingOlder) {
        // A read the user started by scrolling is already on its way; let it land.
        await new Promise<void>((r) => this.deps.setTimeout(r, 50));
        continue;
      }
      if (!(await this.loadOlder()) && this.state.hasMore) return null;
    }
    if (this.state.selectedId !== id) return null;
    return { items: this.state.items, busy: this.state.busy };
  }

  /** Title of the head line: the session's, else the project's, else "新会话". */
  title(projectName: string | null, state = this.state): string {
    const entry = state.selectedId ? state.sessions.find((x) => x.id === state.selectedId) : undefined;
    const t = entry?.title || (state.selectedId ? state.readTitle : "");
    return t || projectName || "新会话";
  }
}
