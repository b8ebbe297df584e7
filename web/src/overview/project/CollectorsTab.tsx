import { Bot, Gauge as GaugeIcon } from "lucide-react";
import { EmptyState } from "../../foundation/display/empty";
import { StatusIcon } from "../../foundation/display/status";
import { relativeTime } from "../../foundation/display/time";
import type { CollectorShort } from "../types";

/** The collectors tab: the list of collectors, or the way to get some. */
export function CollectorsTab({ collectors, onAgent }: { collectors: CollectorShort[]; onAgent: () => void }) {
  if (!collectors.length) {
    return (
      <div className="cv-card">
        <EmptyState
          icon={<GaugeIcon size={22} />}
          title="还没有采集器"
          text="采集器周期运行（默认每 5 分钟）：HTTP 探测、服务器健康、Docker 容器、调用已登录 CLI 的命令，或者等待业务系统推送。"
          action={
            <button type="button" className="cv-btn cv-btn-primary" onClick={onAgent}>
              <Bot size={16} aria-hidden="true" /> 让 Agent 配置
            </button>
          }
        />
      </div>
    );
  }
  return (
    <ul className="cv-card cv-pj-collectors">
      {collectors.map((c) => (
        <li key={c.id}>
          <StatusIcon status={c.enabled === false ? "unknown" : (c.lastStatus ?? c.status)} />
          <div className="cv-pj-collector-main">
            <b>{c.name}</b>
            <span className="cv-muted">{c.lastMessage || c.message || "等待首次采集"}</span>
          </div>
          <span className="cv-muted cv-pj-collector-time">{relativeTime(c.lastRun)}</span>
        </li>
      ))}
    </ul>
  );
}
