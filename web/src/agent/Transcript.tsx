// The transcript: messages, step groups and cards, with bottom-following scroll.
import { memo, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { ArrowDown, Brain, ChevronRight, Info, Loader2, PencilLine, TriangleAlert } from "lucide-react";
import { copyText } from "../foundation/display/copy";
import type { ChatApi } from "./api";
import { AskCard, FormCard, LinkCard } from "./Cards";
import { FollowContext } from "./follow";
import { MarkdownBody } from "./MarkdownBody";
import { StepGroup } from "./Steps";
import { followStep, itemClock, layoutTranscript, revealStep } from "./transcript";
import type { Item } from "./types";

const REDUCED = "(prefers-reduced-motion: reduce)";
const prefersReduced = () => typeof window !== "undefined" && !!window.matchMedia?.(REDUCED).matches;

/** A live answer shows a few more characters every frame; otherwise all of it. */
function useReveal(text: string, live: boolean): string {
  const [shown, setShown] = useState(() => (live ? 0 : text.length));
  const target = live && !prefersReduced() ? text.length : -1;
  useEffect(() => {
    if (target < 0) return;
    let frame = 0;
    const tick = () =>
      setShown((n) => {
        const next = revealStep(Math.min(n, target), target);
        if (next < target) frame = requestAnimationFrame(tick);
        return next;
      });
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [target]);
  return target < 0 ? text : text.slice(0, Math.min(shown, text.length));
}

const Assistant = memo(function Assistant({ item, live }: { item: Item; live: boolean }) {
  const text = useReveal(item.text ?? "", live);
  const done = !live && !!item.text;
  return (
    <div className="cv-msg cv-msg-assistant">
      <MarkdownBody text={text} />
      {live ? <span className="cv-msg-caret" aria-hidden="true" /> : null}
      {done ? (
        <div className="cv-msg-actions">
          <button type="button" className="cv-msg-action" onClick={() => void copyText(item.text ?? "")}>
            复制回复
          </button>
          {itemClock(item.at) ? <time className="cv-msg-time">{itemClock(item.at)}</time> : null}
        </div>
      ) : null}
    </div>
  );
});

function Thinking({ item, live, busy }: { item: Item; live: boolean; busy: boolean }) {
  const stopFollowing = useContext(FollowContext);
  const [toggled, setToggled] = useState<boolean | null>(null);
  const open = toggled ?? live;
  const text = item.text ?? "";
  return (
    <div className="cv-msg cv-msg-thinking" data-open={open || undefined}>
      <button
        type="button"
        className="cv-thinking-head"
        aria-expanded={open}
        onClick={() => {
          stopFollowing();
          setToggled(!open);
        }}
      >
        <Brain size={14} aria-hidden="true" />
        <span>{busy ? "正在思考" : "思考"}</span>
        <ChevronRight size={14} className="cv-thinking-chevron" aria-hidden="true" />
      </button>
      {open ? <p className="cv-thinking-text">{text}</p> : <p className="cv-thinking-preview">{[...text].slice(0, 80).join("")}</p>}
    </div>
  );
}

function Notice({ item }: { item: Item }) {
  const warn = item.level === "error" || item.level === "warning";
  return (
    <div className="cv-msg-notice" data-level={warn ? item.level : "info"} role="note">
      {warn ? <TriangleAlert size={15} aria-hidden="true" /> : <Info size={15} aria-hidden="true" />}
      <span>{item.text}</span>
    </div>
  );
}

function User({ item, onReEdit }: { item: Item; onReEdit: (text: string) => void }) {
  return (
    <div className="cv-msg cv-msg-user">
      <div className="cv-msg-bubble">{item.text}</div>
      <div className="cv-msg-actions">
        <button type="button" className="cv-msg-action" onClick={() => onReEdit(item.text ?? "")}>
          <PencilLine size={12} aria-hidden="true" /> 重新编辑
        </button>
      </div>
    </div>
  );
}

export type TranscriptProps = {
  sessionId: string;
  items: Item[];
  busy: boolean;
  hasMore: boolean;
  loadingOlder: boolean;
  openedSeq: number;
  sentSeq: number;
  api: ChatApi;
  onLoadOlder: () => Promise<boolean>;
  onReEdit: (text: string) => void;
  footer?: ReactNode;
};

/** Kept from rendering again while only the rest of the chat changes (the history pane paging in, typing). */
export const Transcript = memo(function Transcript(p: TranscriptProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const following = useRef(true);
  const lastTop = useRef(0);
  const animating = useRef(0);
  const anchor = useRef<{ height: number; top: number } | null>(null);
  const [showBottom, setShowBottom] = useState(false);
  const olderRef = useRef(p.onLoadOlder);
  olderRef.current = p.onLoadOlder;
  const canLoadOlder = p.hasMore && !p.loadingOlder;

  const distance = () => {
    const el = scroller.current;
    return el ? el.scrollHeight - el.clientHeight - el.scrollTop : 0;
  };

  const jump = useCallback(() => {
    const el = scroller.current;
    if (!el) return;
    following.current = true;
    el.scrollTop = el.scrollHeight;
    lastTop.current = el.scrollTop;
    setShowBottom(false);
  }, []);

  const animate = useCallback(() => {
    if (animating.current) return;
    const step = () => {
      animating.current = 0;
      const el = scroller.current;
      if (!el || !following.current) return;
      const move = followStep(distance(), prefersReduced());
      if (move <= 0) return;
      el.scrollTop += move;
      lastTop.current = el.scrollTop;
      if (distance() > 0.5) animating.current = requestAnimationFrame(step);
    };
    animating.current = requestAnimationFrame(step);
  }, []);

  const stopFollowing = useCallback(() => {
    following.current = false;
  }, []);

  // A new session (once loaded) and a sent prompt both go to the bottom.
  useLayoutEffect(jump, [jump, p.sessionId, p.openedSeq]);
  useEffect(() => {
    if (p.sentSeq) jump();
  }, [jump, p.sentSeq]);

  useEffect(() => {
    const box = content.current;
    if (!box || typeof ResizeObserver === "undefined") return;
    const ro = new ResizeObserver(() => {
      if (following.current) animate();
    });
    ro.observe(box);
    return () => {
      ro.disconnect();
      cancelAnimationFrame(animating.current);
      animating.current = 0;
    };
  }, [animate]);

  const loadOlder = useCallback(() => {
    const el = scroller.current;
    if (!el || !canLoadOlder) return;
    anchor.current = { height: el.scrollHeight, top: el.scrollTop };
    void olderRef.current().then((added) => {
      if (!added) anchor.current = null;
    });
  }, [canLoadOlder]);

  // Older items went in front: the view stays where it was.
  const firstId = p.items[0]?.id;
  useLayoutEffect(() => {
    const el = scroller.current;
    const a = anchor.current;
    if (!el || !a) return;
    anchor.current = null;
    el.scrollTop = a.top + (el.scrollHeight - a.height);
    lastTop.current = el.scrollTop;
  }, [firstId]);

  const onScroll = () => {
    const el = scroller.current;
    if (!el) return;
    const top = el.scrollTop;
    if (top < lastTop.current - 1) following.current = false;
    const dist = distance();
    if (dist <= 2) following.current = true;
    lastTop.current = top;
    const want = !following.current && dist > 16;
    setShowBottom((s) => (s === want ? s : want));
    if (top <= 12) loadOlder();
  };

  const blocks = useMemo(() => layoutTranscript(p.items, p.busy), [p.items, p.busy]);

  return (
    <FollowContext.Provider value={stopFollowing}>
      <div
        className="cv-transcript"
        ref={scroller}
        onScroll={onScroll}
        onWheel={(e) => {
          if (e.deltaY < 0 && (scroller.current?.scrollTop ?? 0) <= 12) loadOlder();
        }}
      >
        <div className="cv-transcript-inner" ref={content}>
          {p.hasMore ? (
            <div className="cv-transcript-older">
              <button type="button" className="cv-btn cv-btn-ghost cv-btn-sm" disabled={p.loadingOlder} onClick={loadOlder}>
                {p.loadingOlder ? <Loader2 size={14} className="cv-spin" aria-hidden="true" /> : null}
                {p.loadingOlder ? "加载中…" : "加载更早的记录"}
              </button>
            </div>
          ) : null}
          {blocks.map((b) => {
            if (b.kind === "steps") return <StepGroup key={"g:" + b.key} items={b.items} live={b.live} />;
            const it = b.item;
            const key = it.id;
            switch (it.role) {
              case "user":
                return <User key={key} item={it} onReEdit={p.onReEdit} />;
              case "assistant":
                return <Assistant key={key} item={it} live={b.live} />;
              case "thinking":
                return it.text ? <Thinking key={key} item={it} live={b.live} busy={p.busy} /> : null;
              case "notice":
                return <Notice key={key} item={it} />;
              case "ask":
                return it.ask ? <AskCard key={key} ask={it.ask} sessionId={p.sessionId} busy={p.busy} api={p.api} /> : null;
              case "link":
                return it.link ? <LinkCard key={key} link={it.link} sessionId={p.sessionId} api={p.api} /> : null;
              case "form":
                return it.form ? <FormCard key={key} form={it.form} sessionId={p.sessionId} busy={p.busy} api={p.api} /> : null;
              default:
                return null;
            }
          })}
          {p.footer}
        </div>
      </div>
      {showBottom ? (
        <button type="button" className="cv-btn cv-btn-sm cv-transcript-bottom" onClick={jump}>
          <ArrowDown size={14} aria-hidden="true" /> 回到底部
        </button>
      ) : null}
    </FollowContext.Provider>
  );
});
