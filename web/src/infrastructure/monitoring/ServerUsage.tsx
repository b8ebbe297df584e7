import { useState } from "react";
import { Cpu } from "lucide-react";
import { useQuery } from "@tanstack/react-query";
import { relativeTime } from "../../foundation/display/time";
import { cpuHistoryQuery, percentText, TimeChart, UsageMeter } from "../charts";
import type { DiskEntry, HealthMonitor, Values } from "../types";
import { RangeSwitch } from "./RangeSwitch";
import type { MonitorRange } from "./queries";
import { diskBars, diskRows, intervalWord, memoryLine, storageLine, thinSamples } from "./usage";

type UsageInput = Pick<HealthMonitor, "lastValues" | "lastRun" | "interval"> & { lastData?: { disks?: DiskEntry[] } };

/** Memory, total storage, the disks and (not compact) the CPU history of a server monitor. */
export function ServerUsage({
  monitor,
  compact,
  projectName,
}: {
  monitor: UsageInput & Partial<Pick<HealthMonitor, "id" | "projectId" | "metricPrefix">>;
  compact?: boolean;
  projectName?: string;
}) {
  const v: Values = monitor.lastValues ?? {};
  const disks = Array.isArray(monitor.lastData?.disks) ? monitor.lastData!.disks! : [];
  const mem = memoryLine(v);
  const store = storageLine(v);
  const rows = compact && disks.length > 0;
  return (
    <div className={`cv-mon-usage${compact ? " cv-mon-usage-compact" : ""}`}>
      <div className="cv-mon-usage-item">
        <div className="cv-mon-usage-head">
          <span>{mem.title}</span>
          {mem.detail ? <span className="cv-num cv-muted">{mem.detail}</span> : null}
        </div>
        {typeof v.mem_pct === "number" ? (
          <UsageMeter value={v.mem_pct} label="内存使用率" color="var(--s2)" />
        ) : (
          <div className="cv-muted cv-mon-note">暂无内存采样</div>
        )}
      </div>
      <div className="cv-mon-usage-item">
        <div className="cv-mon-usage-head">
          <span>{store.title}</span>
          {store.detail ? <span className="cv-num cv-muted">{store.detail}</span> : null}
        </div>
        {rows ? (
          <div className="cv-mon-disks">
            {diskRows(disks, projectName).map((d, i) => (
              <div className="cv-mon-disk-row" key={d.mount + i}>
                <div className="cv-mon-usage-head">
                  <span className="cv-mono">{d.mount}</span>
                  <span className="cv-num">
                    {d.amount}
                    <b>{d.pct}</b>
                  </span>
                </div>
                <UsageMeter value={d.value} label={d.mount + " 使用率"} color="var(--s3)" />
                {d.labels.map((l) => (
                  <div className="cv-mon-disk-label" key={l}>
                    {l}
                  </div>
                ))}
              </div>
            ))}
          </div>
        ) : (
          <div className="cv-mon-bars">
            {diskBars(disks, v).map((b, i) => (
              <div className="cv-mon-bar" key={i} title={b.title}>
                <span className="cv-mon-bar-title">{b.title}</span>
                <UsageMeter value={b.pct} label={b.label} color="var(--s3)" />
              </div>
            ))}
          </div>
        )}
      </div>
      {compact ? null : <CpuHistory monitor={monitor} />}
    </div>
  );
}

function CpuHistory({ monitor }: { monitor: UsageInput & Partial<Pick<HealthMonitor, "id" | "projectId" | "metricPrefix">> }) {
  const [range, setRange] = useState<MonitorRange>("24h");
  const q = useQuery(cpuHistoryQuery(monitor.projectId ?? "", monitor.id ?? "", monitor.metricPrefix ?? "", range));
  const points = thinSamples(q.data);
  return (
    <div className="cv-mon-cpu">
      <div className="cv-mon-cpu-head">
        <span className="cv-mon-caption">
          <Cpu size={14} aria-hidden="true" /> CPU 历史 <b className="cv-num">{percentText(monitor.lastValues?.cpu_pct)}</b>
        </span>
        <RangeSwitch value={range} onChange={setRange} label="CPU 历史时间范围" />
      </div>
      {q.isPending && monitor.metricPrefix ? (
        <div role="status" aria-busy="true" aria-label="正在加载图表">
          <span className="cv-skel" style={{ height: 90, borderRadius: 10 }} />
        </div>
      ) : points.length === 0 ? (
        <div className="cv-mon-empty" style={{ height: 90 }}>
          {q.isError ? "历史数据加载失败" : "等待首次 CPU 采样"}
        </div>
      ) : (
        <TimeChart series={[{ label: "CPU", points }]} unit="%" decimals={1} height={90} />
      )}
      <div className="cv-mon-foot">
        当前读数 {relativeTime(monitor.lastRun)} · 历史每 {intervalWord(monitor.interval)}记录一次
      </div>
    </div>
  );
}
