// The agent engine panel's rules: status marks, options and what a watched install ends with.

export type AgentStatus = {
  engine?: string;
  ompPath?: string;
  ompVersion?: string;
  installing?: boolean;
  log?: string;
  exitErr?: string;
  probeError?: string;
};

export const ENGINE_OPTIONS = [
  { value: "auto", label: "自动" },
  { value: "omp", label: "oh-my-pi" },
  { value: "builtin", label: "内置引擎" },
] as const;

export const APPROVAL_OPTIONS = [
  { value: "yolo", label: "自动执行（高风险）" },
  { value: "write", label: "修改类操作需确认" },
  { value: "always-ask", label: "每条命令都确认（推荐）" },
] as const;

export const YOLO_QUESTION = "允许 Agent 在本机和已连接的服务器上自动执行命令及修改配置？";

export function approvalHint(saved: string | undefined): string {
  return saved === "yolo"
    ? "自动执行已开启。Agent 可直接在本机和已连接的服务器上执行命令、修改配置。"
    : "内置引擎的任意 Shell 命令均按可写操作处理。";
}

/** The installation mark: healthy only when installed and it starts. */
export function installMark(s: AgentStatus | undefined): { text: string; ok: boolean } {
  if (s?.probeError) return { text: "oh-my-pi 启动失败", ok: false };
  if (s?.ompPath) return { text: "oh-my-pi 已安装", ok: true };
  return { text: "oh-my-pi 未安装", ok: false };
}

export function engineMark(s: AgentStatus | undefined): string {
  return "当前引擎：" + (s?.engine === "omp" ? "oh-my-pi" : "内置");
}

export function installLabel(installed: boolean): string {
  return installed ? "更新 oh-my-pi" : "安装 oh-my-pi";
}

export type WatchStep = { keepWatching: true } | { keepWatching: false; notice?: { text: string; kind: "info" | "error" } };

/** One status that arrived while watching an install. */
export function watchStep(s: AgentStatus): WatchStep {
  if (s.installing) return { keepWatching: true };
  const failure = s.probeError || s.exitErr;
  if (failure) return { keepWatching: false, notice: { text: "安装失败：" + failure, kind: "error" } };
  if (s.ompPath) return { keepWatching: false, notice: { text: "oh-my-pi 已安装", kind: "info" } };
  return { keepWatching: false };
}
