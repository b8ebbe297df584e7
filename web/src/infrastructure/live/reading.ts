// Live collection: a round every 5 s while the page is visible, each limited to 9 s.
// A 404, or an answer that is not a live answer for this page, means the server offers no
// live reading here: show "定时采集" and leave it alone for 30 s.

import { clock } from "../../foundation/display/time";
import type { LiveSummary } from "../types";

export type LiveError = "定时采集" | "连接中断";

export type LiveState = { error: LiveError | null; answered: boolean; live: LiveSummary | null };

export const LIVE_IDLE: LiveState = { error: null, answered: false, live: null };

export const LIVE_INTERVAL_MS = 5_000;
export const LIVE_LIMIT_MS = 9_000;
export const LIVE_PAUSE_MS = 30_000;
/** Data older than this counts as broken when several sources are summed. */
export const LIVE_STALE_MS = 30_000;

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

function seconds(t: string | number | undefined | null): number {
  if (typeof t === "number") return t;
  if (!t) return NaN;
  const ms = Date.parse(t);
  return Number.isNaN(ms) ? NaN : ms / 1000;
}

export type LiveLabel = { label: string; suffix: string | null; tooltip: string; isLive: boolean };

export function liveLabel(state: LiveState): LiveLabel {
  const total = num(state.live?.total);
  const fresh = num(state.live?.fresh);
  let label: string;
  if (state.error) label = state.error;
  else if (!state.answered) label = "采集中";
  else if (total === 0) label = "无主动采集";
  else if (fresh >= total) label = "LIVE";
  else label = "采样延迟";

  let suffix: string | null = null;
  if (!state.error && state.answered && total > 0) {
    const last = seconds(state.live?.lastRun);
    suffix = fresh > 0 && Number.isFinite(last) ? "5s " + clock(last) : "5s";
  }
  const tooltip =
    state.answered && !state.error
      ? `每 5 秒刷新当前读数，历史曲线按采集器周期记录。近期已更新 ${fresh}/${total} 个采集器`
      : label;
  return { label, suffix, tooltip, isLive: label === "LIVE" };
}

/** One of several live sources summed into one label (the health wall asks many servers). */
export type LiveSource = {
  failed?: boolean;
  paused?: boolean;
  /** When its data arrived (ms); null before the first answer. */
  dataAt: number | null;
  /** The answer's `live`; absent when the source has no live reading. */
  live?: LiveSummary | null;
};

export function combinedLiveLabel(sources: readonly LiveSource[], now: number = Date.now()): string {
  let broken = 0;
  let pending = 0;
  let scheduled = 0;
  let total = 0;
  let fresh = 0;
  let latest = -Infinity;
  for (const s of sources) {
    if (s.failed || s.paused || (s.dataAt !== null && now - s.dataAt > LIVE_STALE_MS)) broken++;
    else if (s.dataAt === null) pending++;
    else if (!s.live) scheduled++;
    else {
      total += num(s.live.total);
      fresh += num(s.live.fresh);
      const t = seconds(s.live.lastRun);
      if (Number.isFinite(t) && t > latest) latest = t;
    }
  }
  if (broken > 0) return fresh > 0 ? "部分中断" : "连接中断";
  if (fresh > 0 || now / 1000 - latest <= LIVE_STALE_MS / 1000) return "LIVE";
  if (pending > 0) return "采集中";
  if (scheduled > 0) return "定时采集";
  if (total > 0) return "等待采样";
  return "无主动采集";
}

export type Visibility = { hidden(): boolean; subscribe(onChange: () => void): () => void };

export const documentVisibility: Visibility = {
  hidden: () => typeof document !== "undefined" && document.visibilityState === "hidden",
  subscribe(onChange) {
    document.addEventListener("visibilitychange", onChange);
    return () => document.removeEventListener("visibilitychange", onChange);
  },
};

export type LiveAnswer = { live?: LiveSummary } & Record<string, unknown>;

export type LiveOptions = {
  send: (signal: AbortSignal) => Promise<unknown>;
  /** Whether an answer is a live answer for this page (same project or server). */
  matches: (answer: LiveAnswer) => boolean;
  /** A counted answer: becomes the page's data and marks live readings as held. */
  accept: (answer: LiveAnswer) => void;
  /** Drops the held mark. */
  drop: () => void;
  report: (state: LiveState) => void;
  visibility?: Visibility;
  now?: () => number;
};

function statusOf(err: unknown): number | undefined {
  const s = (err as { status?: unknown } | null)?.status;
  return typeof s === "number" ? s : undefined;
}

/** Starts the rounds; returns stop (for leaving the page or changing what it shows). */
export function startLiveReading(opts: LiveOptions): () => void {
  const visibility = opts.visibility ?? documentVisibility;
  const now = opts.now ?? Date.now;
  let state: LiveState = LIVE_IDLE;
  let busy = false;
  let pausedUntil = 0;
  // Every round and every restart takes a new number; late answers of older ones are dropped.
  let generation = 0;
  let inFlight: AbortController | null = null;
  let ticker: ReturnType<typeof setInterval> | null = null;

  const set = (next: LiveState) => {
    state = next;
    opts.report(state);
  };

  const cancel = () => {
    generation++;
    busy = false;
    inFlight?.abort();
    inFlight = null;
    if (ticker !== null) clearInterval(ticker);
    ticker = null;
  };

  const unsupported = () => {
    opts.drop();
    pausedUntil = now() + LIVE_PAUSE_MS;
    set({ ...state, error: "定时采集" });
  };

  const round = () => {
    if (visibility.hidden() || busy || now() < pausedUntil) return;
    busy = true;
    const gen = ++generation;
    const ctrl = new AbortController();
    inFlight = ctrl;
    // The limit holds even for a sender that ignores the signal.
    let limit: ReturnType<typeof setTimeout> | undefined;
    const expired = new Promise<never>((_, reject) => {
      limit = setTimeout(() => {
        ctrl.abort();
        reject(new Error("timeout"));
      }, LIVE_LIMIT_MS);
    });
    Promise.race([opts.send(ctrl.signal), expired])
      .then((raw) => {
        if (gen !== generation) return;
        const answer = raw as LiveAnswer | null;
        if (answer && typeof answer === "object" && answer.live && opts.matches(answer)) {
          opts.accept(answer);
          set({ error: null, answered: true, live: answer.live });
        } else unsupported();
      })
      .catch((err) => {
        if (gen !== generation) return;
        if (statusOf(err) === 404) unsupported();
        else {
          opts.drop();
          set({ ...state, error: "连接中断" });
        }
      })
      .finally(() => {
        clearTimeout(limit);
        if (gen === generation) {
          busy = false;
          inFlight = null;
        }
      });
  };

  const begin = () => {
    cancel();
    pausedUntil = 0;
    set(LIVE_IDLE);
    round();
    ticker = setInterval(round, LIVE_INTERVAL_MS);
  };

  const onVisibility = () => {
    if (visibility.hidden()) {
      cancel();
      opts.drop();
    } else begin();
  };

  const unsubscribe = visibility.subscribe(onVisibility);
  if (visibility.hidden()) set(LIVE_IDLE);
  else begin();

  return () => {
    unsubscribe();
    cancel();
    opts.drop();
  };
}
