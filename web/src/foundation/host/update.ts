// Client update dialog: the state machine and the texts it shows. No React here;
// the component only renders describeUpdate() and forwards button presses.

export type UpdateAction = "check" | "download" | "cancel" | "install" | "status";

export type UpdateState = {
  phase: string;
  version: string;
  notes: string;
  received: number;
  total: number;
};

export const POLL_MS = 160;
export const FIRST_CHECK_MS = 10_000;
export const DAILY_CHECK_MS = 24 * 60 * 60 * 1000;
export const CHECK_EVENT = "cv.checkUpdate";

const BUSY = new Set(["checking", "downloading", "cancelling", "verifying"]);
// What an automatic check is allowed to surface; everything else stays silent.
const SHOWN_WHEN_AUTOMATIC = new Set(["available", "downloading", "ready", "verifying"]);
const KNOWN = new Set([
  "checking",
  "current",
  "available",
  "downloading",
  "verifying",
  "ready",
  "failed",
  "disabled",
  "cancelling",
  "cancelled",
]);

export const isBusy = (phase: string) => BUSY.has(phase);

export function blankState(phase: string): UpdateState {
  return { phase, version: "", notes: "", received: 0, total: 0 };
}

function count(v: unknown): number {
  const n = typeof v === "number" ? v : Number(v);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

// A host answer that is not an object counts as a failed call.
export function toUpdateState(raw: unknown): UpdateState | null {
  if (!raw || typeof raw !== "object") return null;
  const r = raw as Record<string, unknown>;
  return {
    phase: typeof r.phase === "string" ? r.phase : "",
    version: typeof r.version === "string" ? r.version : "",
    notes: typeof r.notes === "string" ? r.notes : "",
    received: count(r.received),
    total: count(r.total),
  };
}

export type UpdateTimers = {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
};

const globalTimers: UpdateTimers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (id) => globalThis.clearTimeout(id as ReturnType<typeof setTimeout>),
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (id) => globalThis.clearInterval(id as ReturnType<typeof setInterval>),
};

export type UpdateControllerOptions = {
  call: (action: UpdateAction) => Promise<unknown>;
  timers?: UpdateTimers;
  /** Where "cv.checkUpdate" arrives. */
  events?: EventTarget;
  /** Page visibility: read `hidden`, listen for "visibilitychange". */
  visibility?: EventTarget & { hidden: boolean };
};

export type UpdateController = {
  shown(): UpdateState | null;
  subscribe(listener: () => void): () => void;
  request(action: UpdateAction): Promise<void>;
  automaticCheck(): void;
  manualCheck(): void;
  close(): void;
  /** Installs the check triggers; dispose() removes them. */
  start(): void;
  dispose(): void;
};

export function createUpdateController(options: UpdateControllerOptions): UpdateController {
  const timers = options.timers ?? globalTimers;
  const events = options.events ?? window;
  const visibility = options.visibility ?? document;

  let shown: UpdateState | null = null;
  let counter = 0;
  let poll: unknown = null;
  let automatic = false;
  let started = false;
  let disposed = false;
  const listeners = new Set<() => void>();
  const teardown: Array<() => void> = [];

  function show(next: UpdateState | null) {
    shown = next;
    for (const l of [...listeners]) l();
  }

  function stopPoll() {
    if (poll !== null) timers.clearTimeout(poll);
    poll = null;
  }

  async function request(action: UpdateAction) {
    if (disposed) return;
    const id = ++counter;
    stopPoll();
    if (action === "check" && !automatic) show(blankState("checking"));
    else if (action === "download" && shown) show({ ...shown, phase: "downloading" });
    else if (action === "cancel" && shown) show({ ...shown, phase: "cancelling" });

    let answer: UpdateState;
    try {
      answer = toUpdateState(await options.call(action)) ?? blankState("failed");
    } catch {
      answer = blankState("failed");
    }
    if (disposed || id !== counter) return;

    const silent = automatic && !SHOWN_WHEN_AUTOMATIC.has(answer.phase);
    if (answer.phase === "cancelled" || silent || !KNOWN.has(answer.phase)) {
      show(null);
    } else {
      automatic = false;
      show(answer);
    }
    // Keep asking while the host works, whether or not the dialog is showing.
    if (isBusy(answer.phase)) {
      poll = timers.setTimeout(() => {
        poll = null;
        void request("status");
      }, POLL_MS);
    }
  }

  function automaticCheck() {
    if (disposed || visibility.hidden || shown) return;
    started = true;
    automatic = true;
    void request("check");
  }

  function manualCheck() {
    automatic = false;
    void request("check");
  }

  function start() {
    if (disposed || teardown.length) return;
    const first = timers.setTimeout(() => {
      if (!started) automaticCheck();
    }, FIRST_CHECK_MS);
    const daily = timers.setInterval(automaticCheck, DAILY_CHECK_MS);
    const onVisibility = () => {
      if (!visibility.hidden && !started) automaticCheck();
    };
    visibility.addEventListener("visibilitychange", onVisibility);
    events.addEventListener(CHECK_EVENT, manualCheck);
    teardown.push(
      () => timers.clearTimeout(first),
      () => timers.clearInterval(daily),
      () => visibility.removeEventListener("visibilitychange", onVisibility),
      () => events.removeEventListener(CHECK_EVENT, manualCheck),
    );
  }

  function dispose() {
    disposed = true;
    counter++;
    stopPoll();
    for (const t of teardown.splice(0)) t();
    listeners.clear();
  }

  return {
    shown: () => shown,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    request,
    automaticCheck,
    manualCheck,
    close: () => show(null),
    start,
    dispose,
  };
}

// ---- What the dialog shows for a state ----

export type UpdateButton = {
  label: string;
  /** "close" shuts the dialog without telling the host. */
  does: "close" | UpdateAction;
  primary?: boolean;
  icon?: "download" | "restart";
};

export type UpdateView = {
  heading: string;
  text: string | null;
  icon: "busy" | "warn" | "download" | "done";
  busy: boolean;
  buttons: UpdateButton[];
  nextVersion: string | null;
  /** Present in busy phases; percent null means the bar runs without a value. */
  progress: { percent: number | null } | null;
  downloadLine: { size: string; percent: string | null } | null;
};

const MB = 1_048_576;
const NOTES_LIMIT = 1500;

export function formatSize(bytes: number): string {
  return (bytes / MB).toFixed(2) + " MB";
}

export function downloadPercent(received: number, total: number): number | null {
  if (!(total > 0)) return null;
  return Math.min(100, Math.floor((received * 100) / total));
}

function notesText(notes: string): string {
  const trimmed = notes.trim();
  if (!trimmed) return "点击下载后将自动校验更新包，确认后再重启或安装。";
  // Count code points so a cut never splits a surrogate pair.
  const chars = Array.from(trimmed);
  return chars.length > NOTES_LIMIT ? chars.slice(0, NOTES_LIMIT).join("") : trimmed;
}

const CLOSE: UpdateButton = { label: "关闭", does: "close" };
const LATER: UpdateButton = { label: "稍后", does: "close" };

export function describeUpdate(state: UpdateState, kind: "desktop" | "android"): UpdateView {
  const busy = isBusy(state.phase);
  const view: UpdateView = {
    heading: "",
    text: null,
    icon: busy ? "busy" : "done",
    busy,
    buttons: [],
    nextVersion: state.version || null,
    progress: null,
    downloadLine: null,
  };
  switch (state.phase) {
    case "checking":
      view.heading = "正在检查更新";
      view.buttons = [{ label: "取消检查", does: "cancel" }];
      break;
    case "current":
      view.heading = "已是最新版本";
      view.buttons = [CLOSE];
      break;
    case "available":
      view.heading = "发现新版本";
      view.text = notesText(state.notes);
      view.icon = "download";
      view.buttons = [
        LATER,
        {
          label: "下载更新" + (state.total > 0 ? " · " + formatSize(state.total) : ""),
          does: "download",
          primary: true,
          icon: "download",
        },
      ];
      break;
    case "downloading":
      view.heading = "正在下载更新";
      view.buttons = [{ label: "取消下载", does: "cancel" }];
      break;
    case "verifying":
      view.heading = "正在校验安装包";
      break;
    case "ready":
      if (kind === "android") {
        view.heading = "安装包已就绪";
        view.text = "签名校验已通过。点击安装后，请在系统窗口中确认。";
      } else {
        view.heading = "更新已就绪";
        view.text = "签名校验已通过。重启后即可使用新版，也可以留到下次启动时生效。";
      }
      view.buttons = [
        LATER,
        { label: kind === "android" ? "立即安装" : "立即重启", does: "install", primary: true, icon: "restart" },
      ];
      break;
    case "failed":
      view.heading = "更新未完成";
      view.text = "网络连接或安装包校验遇到问题，请检查网络后重试。";
      view.icon = "warn";
      view.buttons = [CLOSE, { label: "重新检查", does: "check", primary: true }];
      break;
    case "disabled":
      view.heading = "当前无法自动更新";
      view.text = "请确认应用安装目录可写，或从官网下载新版安装包。";
      view.icon = "warn";
      view.buttons = [CLOSE];
      break;
    case "cancelling":
      view.heading = "正在取消";
      break;
    case "cancelled":
      view.heading = "已取消";
      view.buttons = [CLOSE];
      break;
  }
  if (busy) {
    const downloading = state.phase === "downloading";
    const percent = downloading ? downloadPercent(state.received, state.total) : null;
    view.progress = { percent };
    if (downloading) {
      const connecting = state.received === 0 && state.total === 0;
      view.downloadLine = {
        size: connecting
          ? "正在连接下载服务器"
          : formatSize(state.received) + (state.total > 0 ? " / " + formatSize(state.total) : ""),
        percent: percent === null ? null : percent + "%",
      };
    }
  }
  return view;
}
