// The agent chat, in one of its three places: the /agent page, a project's tab, the frame's drawer.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent } from "react";
import { Link, useSearchParams } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { ArrowUp, ClipboardCopy, History as HistoryIcon, Maximize2, Minimize2, Plus, RefreshCw, Sparkles, Square, X } from "lucide-react";
import { invalidate } from "../foundation/api/request";
import { agentStatusQuery, settingsQuery } from "../foundation/api/queries";
import { getActiveConnection } from "../foundation/connections/store";
import { copyText } from "../foundation/display/copy";
import { notify } from "../foundation/display/notices";
import { Skeleton } from "../foundation/display/skeleton";
import { clientKind, notifyDesktop } from "../foundation/host";
import { runNotice } from "../foundation/host/notifications";
import { chatApi, type ChatApi } from "./api";
import { ChatController, type ChatDeps } from "./chat";
import { History } from "./History";
import { Transcript } from "./Transcript";
import { GLOBAL_QUICK_PROMPTS, PROJECT_QUICK_PROMPTS, engineLabel, headLine, progressLine, transcriptMarkdown } from "./transcript";
import "./agent.css";

export type ChatPlace = "page" | "tab" | "drawer";

const NARROW_PX = 820;

function sessionStore(): ChatDeps["storage"] {
  const safe = <T,>(f: () => T, fallback: T) => {
    try {
      return f();
    } catch {
      return fallback;
    }
  };
  return {
    get: (k) => safe(() => sessionStorage.getItem(k), null),
    set: (k, v) => safe(() => sessionStorage.setItem(k, v), undefined),
    remove: (k) => safe(() => sessionStorage.removeItem(k), undefined),
  };
}

export function browserDeps(api: ChatApi = chatApi): ChatDeps {
  return {
    api,
    connectionId: getActiveConnection()?.id ?? "",
    storage: sessionStore(),
    notify,
    invalidate: (...names) => void invalidate(...names),
    frame: (cb) => {
      const id = requestAnimationFrame(cb);
      return () => cancelAnimationFrame(id);
    },
    onVisible: (cb) => {
      const h = () => {
        if (document.visibilityState === "visible") cb();
      };
      document.addEventListener("visibilitychange", h);
      return () => document.removeEventListener("visibilitychange", h);
    },
    setTimeout: (cb, ms) => window.setTimeout(cb, ms),
    clearTimeout: (h) => window.clearTimeout(h as number),
    onRun: (n) => void notifyDesktop(runNotice(n)),
  };
}

function useController(projectId: string, draft: string | undefined, deps?: () => ChatDeps) {
  const [ctl] = useState(() => new ChatController(deps ? deps() : browserDeps(), projectId, draft));
  useEffect(() => {
    ctl.start();
    return () => ctl.dispose();
  }, [ctl]);
  const state = useSyncExternalStore(ctl.subscribe, ctl.getState, ctl.getState);
  return [ctl, state] as const;
}

/** Narrow when the chat's own box is narrow: the drawer is, on any screen. */
function useNarrow(ref: React.RefObject<HTMLElement | null>, always: boolean) {
  const [narrow, setNarrow] = useState(always);
  useLayoutEffect(() => {
    const el = ref.current;
    if (always || !el || typeof ResizeObserver === "undefined") return;
    const ro = new ResizeObserver(() => setNarrow(el.clientWidth < NARROW_PX));
    ro.observe(el);
    setNarrow(el.clientWidth < NARROW_PX);
    return () => ro.disconnect();
  }, [ref, always]);
  return narrow;
}

function useCoarsePointer() {
  const [coarse] = useState(() => typeof window !== "undefined" && !!window.matchMedia?.("(pointer: coarse)").matches);
  return coarse;
}

/** The chat's full-screen mode; outside the iOS client it also takes the document full screen. */
function useFullScreen(enabled: boolean) {
  const [full, setFull] = useState(false);
  const requested = useRef(false);
  const leave = () => {
    setFull(false);
    if (requested.current && document.fullscreenElement) void document.exitFullscreen().catch(() => {});
    requested.current = false;
  };
  const toggle = () => {
    if (full) {
      leave();
      return;
    }
    setFull(true);
    if (clientKind !== "ios" && document.fullscreenEnabled && !document.fullscreenElement) {
      requested.current = true;
      void document.documentElement.requestFullscreen?.().catch(() => {
        requested.current = false;
      });
    }
  };
  useEffect(() => {
    if (!enabled || !full) return;
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === "Escape" && !e.defaultPrevented) leave();
    };
    const onChange = () => {
      if (!document.fullscreenElement && requested.current) {
        requested.current = false;
        setFull(false);
      }
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("fullscreenchange", onChange);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("fullscreenchange", onChange);
    };
  });
  useEffect(
    () => () => {
      if (requested.current && document.fullscreenElement) void document.exitFullscreen().catch(() => {});
    },
    [],
  );
  return { full: enabled && full, toggle };
}

function fitComposer(el: HTMLTextAreaElement) {
  el.style.height = "auto";
  el.style.height = Math.min(el.scrollHeight, 180) + "px";
}

export type ChatViewProps = {
  projectId: string | null;
  projectName: string | null;
  place: ChatPlace;
  draft?: string;
  onClose?: () => void;
  /** Tests hand in their own requests and clock. */
  deps?: () => ChatDeps;
};

export function ChatView({ projectId, projectName, place, draft, onClose, deps }: ChatViewProps) {
  const scope = projectId ?? "";
  const [ctl, s] = useController(scope, draft, deps);
  const root = useRef<HTMLElement>(null);
  const composer = useRef<HTMLTextAreaElement>(null);
  const narrow = useNarrow(root, place === "drawer");
  const coarse = useCoarsePointer();
  const [historyOpen, setHistoryOpen] = useState(false);
  const { full, toggle: toggleFull } = useFullScreen(place !== "drawer");

  // "?session=" (from an activated notification) opens that session once.
  const [params, setParams] = useSearchParams();
  const wanted = place === "drawer" ? null : params.get("session");
  useEffect(() => {
    if (!wanted) return;
    ctl.select(wanted);
    setParams(
      (p) => {
        p.delete("session");
        return p;
      },
      { replace: true },
    );
  }, [wanted, ctl, setParams]);

  const status = useQuery(agentStatusQuery(false));
  const settings = useQuery(settingsQuery());
  const engine = status.data ? engineLabel(status.data.engine) : null;
  const model: string = typeof settings.data?.model === "string" ? settings.data.model : "";

  // The composer grows with its text up to 180 px, measured again when its width changes.
  useLayoutEffect(() => {
    const el = composer.current;
    if (el) fitComposer(el);
  }, [s.composer]);
  useEffect(() => {
    const el = composer.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    let width = el.clientWidth;
    const ro = new ResizeObserver(() => {
      if (el.clientWidth !== width) {
        width = el.clientWidth;
        fitComposer(el);
      }
    });
    ro.observe(el);
    return () => ro.disconnect();
  }, []);

  // Handlers that never change, so the history pane and the transcript render only for their own data.
  const on = useMemo(() => {
    const focusComposer = () => {
      const el = composer.current;
      if (!el) return;
      el.focus();
      el.setSelectionRange(el.value.length, el.value.length);
    };
    const newSession = async () => {
      setHistoryOpen(false);
      if (await ctl.newSession()) setTimeout(focusComposer, 50);
    };
    return {
      newSession,
      search: (t: string) => ctl.setSearch(t),
      select: (id: string) => {
        setHistoryOpen(false);
        ctl.select(id);
      },
      addSession: () => void newSession(),
      more: () => void ctl.loadMoreSessions(),
      rename: (id: string, t: string) => ctl.rename(id, t),
      remove: (id: string) => ctl.remove(id),
      loadOlder: () => ctl.loadOlder(),
      reEdit: (text: string) => {
        ctl.setComposer(text);
        requestAnimationFrame(focusComposer);
      },
    };
  }, [ctl]);
  const newSession = on.newSession;

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    // While a reply runs, Escape stops it; taken here, it no longer leaves full screen or the drawer.
    if (e.key === "Escape" && s.busy && !e.nativeEvent.isComposing) {
      e.preventDefault();
      void ctl.stop();
      return;
    }
    if (e.key !== "Enter" || e.shiftKey || e.nativeEvent.isComposing || e.keyCode === 229 || coarse) return;
    e.preventDefault();
    void ctl.send();
  };

  const copyMarkdown = async () => {
    const whole = await ctl.wholeTranscript();
    if (whole) await copyText(transcriptMarkdown(ctl.title(projectName), whole.items, whole.busy));
  };

  const shown = useMemo(() => ctl.shownSessions({ sessions: s.sessions, searchResults: s.searchResults, search: s.search }), [ctl, s.sessions, s.searchResults, s.search]);
  const title = ctl.title(projectName, s);
  const line = headLine({ disconnected: s.disconnected, busy: s.busy, items: s.items, projectScope: !!scope, engine });
  const progress = progressLine(s.items, s.busy, s.sending);
  const footer = useMemo(() => (progress ? <p className="cv-chat-progress" role="status">{progress}</p> : null), [progress]);
  const blank = !s.composer.trim();
  const quick = scope ? PROJECT_QUICK_PROMPTS : GLOBAL_QUICK_PROMPTS;
  const showWelcome = !s.items.length && !s.loading;
  const historyVisible = !narrow || historyOpen;

  const history = historyVisible ? (
    <History
      sessions={shown}
      selectedId={s.selectedId}
      search={s.search}
      more={ctl.moreSessions(s)}
      loadingMore={s.loadingSessions}
      onSearch={on.search}
      onSelect={on.select}
      onNew={on.addSession}
      onMore={on.more}
      onRename={on.rename}
      onDelete={on.remove}
    />
  ) : null;

  const classes = ["cv-chat", "cv-chat-" + place, narrow ? "cv-chat-narrow" : "", full ? "cv-chat-full" : "", historyOpen && narrow ? "cv-chat-history-open" : ""];

  return (
    <section ref={root} className={classes.filter(Boolean).join(" ")} aria-label="Agent 对话" data-busy={s.busy || undefined}>
      {history}
      {narrow && historyOpen ? <div className="cv-chat-history-scrim" onClick={() => setHistoryOpen(false)} aria-hidden="true" /> : null}
      <div className="cv-chat-main">
        <header className="cv-chat-head">
          <div className="cv-chat-head-text">
            <h2 className="cv-chat-title" title={title}>
              {title}
            </h2>
            <p className="cv-chat-line" data-disconnected={s.disconnected || undefined}>
              {line}
            </p>
          </div>
          <div className="cv-chat-head-actions">
            {narrow ? (
              <>
                <button type="button" className="cv-btn cv-btn-sm" aria-expanded={historyOpen} onClick={() => setHistoryOpen((o) => !o)}>
                  <HistoryIcon size={14} aria-hidden="true" /> 历史
                </button>
                <button type="button" className="cv-icon-btn" title="新会话" aria-label="新会话" onClick={() => void newSession()}>
                  <Plus size={17} aria-hidden="true" />
                </button>
              </>
            ) : null}
            {s.items.length ? (
              <button type="button" className="cv-icon-btn" title="复制为 Markdown" aria-label="复制为 Markdown" onClick={() => void copyMarkdown()}>
                <ClipboardCopy size={16} aria-hidden="true" />
              </button>
            ) : null}
            <button type="button" className="cv-icon-btn" title="同步会话" aria-label="同步会话" onClick={() => void ctl.openScope()}>
              <RefreshCw size={16} aria-hidden="true" className={s.loading ? "cv-spin" : undefined} />
            </button>
            {place !== "drawer" ? (
              <button type="button" className="cv-icon-btn" title={full ? "退出全屏" : "全屏"} aria-label={full ? "退出全屏" : "全屏"} onClick={toggleFull}>
                {full ? <Minimize2 size={16} aria-hidden="true" /> : <Maximize2 size={16} aria-hidden="true" />}
              </button>
            ) : (
              <button type="button" className="cv-icon-btn" title="关闭" aria-label="关闭" onClick={onClose}>
                <X size={18} aria-hidden="true" />
              </button>
            )}
          </div>
        </header>

        {s.error ? (
          <button type="button" className="cv-chat-banner" role="alert" onClick={() => void ctl.openScope()}>
            {s.error}
          </button>
        ) : null}
        {settings.data && !model ? (
          <Link className="cv-chat-model-hint" to="/settings">
            配置模型以开始对话 →
          </Link>
        ) : null}

        <div className="cv-chat-body">
          {s.loading && !s.items.length ? (
            <div className="cv-chat-loading">
              <Skeleton kind="chat" />
            </div>
          ) : showWelcome ? (
            <div className="cv-chat-welcome">
              <Sparkles size={26} aria-hidden="true" className="cv-chat-welcome-icon" />
              <h3>{projectName || "今天想查什么？"}</h3>
              <p className="cv-muted">查看运行状况、定位异常，或告诉我需要接入哪个项目。</p>
              <div className="cv-chat-quick">
                {quick.map((q) => (
                  <button key={q.label} type="button" className="cv-btn cv-btn-sm" disabled={s.sending || s.loading} onClick={() => void ctl.send(q.text)}>
                    {q.label}
                  </button>
                ))}
              </div>
            </div>
          ) : (
            <Transcript
              sessionId={s.selectedId ?? ""}
              items={s.items}
              busy={s.busy}
              hasMore={s.hasMore}
              loadingOlder={s.loadingOlder}
              openedSeq={s.openedSeq}
              sentSeq={s.sentSeq}
              api={ctl.api}
              onLoadOlder={on.loadOlder}
              onReEdit={on.reEdit}
              footer={footer}
            />
          )}
        </div>

        <div className="cv-chat-composer">
          <div className="cv-chat-composer-box">
            <textarea
              ref={composer}
              className="cv-chat-input"
              rows={1}
              aria-label="消息"
              placeholder={s.busy ? "补充说明或调整当前任务…" : "发消息给 Agent…"}
              value={s.composer}
              onChange={(e) => ctl.setComposer(e.target.value)}
              onKeyDown={onKeyDown}
            />
            <div className="cv-chat-composer-actions">
              {s.busy ? (
                <button type="button" className="cv-btn cv-btn-sm cv-chat-stop" onClick={() => void ctl.stop()}>
                  <Square size={12} aria-hidden="true" /> 停止
                </button>
              ) : null}
              {!s.busy || !blank ? (
                <button
                  type="button"
                  className="cv-btn cv-btn-primary cv-chat-send"
                  aria-label="发送"
                  title="发送"
                  disabled={s.sending || s.loading || blank}
                  onClick={() => void ctl.send()}
                >
                  <ArrowUp size={16} aria-hidden="true" />
                </button>
              ) : null}
            </div>
          </div>
          {model || engine ? (
            <Link className="cv-chat-model" to="/settings">
              {model || engine}
            </Link>
          ) : null}
        </div>
      </div>
    </section>
  );
}
