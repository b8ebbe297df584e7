// The custom script data source: defaults, the example script and what saving reports.

import type { CollectorRecord } from "../types";

export const EXAMPLE_SCRIPT = `python3 - <<'PY'
import json, urllib.request

repo = "octocat/Hello-World"
req = urllib.request.Request(
    "https://api.github.com/repos/" + repo,
    headers={"User-Agent": "Corvane"},
)
with urllib.request.urlopen(req, timeout=15) as resp:
    data = json.load(resp)
print(json.dumps({"metrics": {"stars": data["stargazers_count"], "forks": data["forks_count"]}}))
PY
`;

export const RUN_CONFIRM = "确认以 Corvane 服务进程的权限在本机运行此脚本，并按计划重复执行？";
export const MIN_INTERVAL = 60;
export const MAX_INTERVAL = 86400;

export type SourceForm = { name: string; prefix: string; interval: string; command: string };

export function initialSource(c?: CollectorRecord): SourceForm {
  if (!c) return { name: "GitHub 仓库统计", prefix: "github.", interval: "3600", command: EXAMPLE_SCRIPT };
  return {
    name: c.name ?? "",
    prefix: c.metricPrefix ?? "",
    interval: String(typeof c.interval === "number" ? c.interval : 3600),
    command: typeof c.config?.command === "string" ? c.config.command : "",
  };
}

export function canSave(f: SourceForm): boolean {
  return f.name.trim() !== "" && f.command.trim() !== "" && f.prefix !== "";
}

/** The period in seconds, kept within what the field offers. */
export function intervalOf(text: string): number {
  const n = Math.round(Number(text));
  if (!Number.isFinite(n) || n <= 0) return 3600;
  return Math.min(MAX_INTERVAL, Math.max(MIN_INTERVAL, n));
}

export function sourceBody(f: SourceForm, id?: string) {
  return {
    ...(id ? { id } : {}),
    name: f.name.trim(),
    prefix: f.prefix.trim(),
    interval: intervalOf(f.interval),
    command: f.command,
    confirmed: true,
  };
}

/** The notice after a successful save. */
export function savedNotice(demo: boolean, prefix: string, result: unknown): string {
  if (demo) return "已添加演示指标，未执行脚本";
  const r = result && typeof result === "object" ? (result as { status?: unknown; values?: unknown }) : {};
  if (r.status === "ok") {
    const keys = r.values && typeof r.values === "object" ? Object.keys(r.values as object) : [];
    return "已采集 " + keys.map((k) => prefix + k).join("、");
  }
  return "已保存，首次采集异常，请检查采集器";
}

export const sourceHint = (prefix: string) =>
  `示例依赖 Python 3。将 repo 换成公开仓库，或自行输出数字或 JSON，如 {"metrics":{"stars":123}}。在组件编辑器内选择 ${prefix}stars 即可使用历史数据。`;

export const sourceNotice = (demo: boolean) =>
  demo
    ? "演示模式只生成示例数据，不会运行脚本。"
    : "脚本会以服务进程权限在 Corvane 主机上定时执行。请先核对代码，凭证请从主机安全配置读取，不要写入脚本或输出。";
