import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Plus, Trash2 } from "lucide-react";
import { invalidate } from "../../foundation/api/request";
import { errorMessage } from "../../foundation/display/errorLine";
import { notify } from "../../foundation/display/notices";
import { metricNamesQuery } from "../charts";
import type { MapNode } from "../map/types";
import { patchResource } from "./api";
import {
  AGGREGATIONS,
  canSaveTrend,
  detailBody,
  emptyRow,
  MAX_TREND_ROWS,
  metricOptions,
  rowsFromDetail,
  type TrendRow,
} from "./usage";

/** Which of the project's metrics the usage panel shows for this resource. */
export function TrendSettings({ projectId, resource, onSaved }: { projectId: string; resource: MapNode; onSaved: () => void }) {
  const detail = resource.detail as { title?: string } | undefined;
  const [title, setTitle] = useState(typeof detail?.title === "string" ? detail.title : "");
  const [rows, setRows] = useState<TrendRow[]>(() => rowsFromDetail(resource.detail));
  const [saving, setSaving] = useState(false);
  const names = useQuery(metricNamesQuery(projectId));
  const shared = (resource.projectIds ?? []).length > 1;

  const change = (i: number, patch: Partial<TrendRow>) => setRows((all) => all.map((r, j) => (j === i ? { ...r, ...patch } : r)));

  const save = async () => {
    setSaving(true);
    try {
      await patchResource(resource.id, { detail: detailBody(title, rows) });
      void invalidate("resource-usage", "project", "overview", "servers");
      onSaved();
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="cv-rd-trend">
      <label className="cv-field">
        <span className="cv-field-label">详情标题</span>
        <input className="cv-input" value={title} placeholder="资源趋势" onChange={(e) => setTitle(e.target.value)} />
      </label>
      <p className="cv-field-hint">
        选择项目已采集的指标。移除全部指标后保存可恢复自动展示。{shared ? "此配置适用于该资源关联的全部项目。" : ""}
      </p>
      {names.isError ? <div className="cv-error-line" role="alert">{errorMessage(names.error)}</div> : null}
      {rows.map((r, i) => (
        <div className="cv-rd-trend-row" key={i}>
          <select className="cv-select" aria-label="指标" value={r.metric} onChange={(e) => change(i, { metric: e.target.value })}>
            <option value="">选择指标</option>
            {metricOptions(r.metric, names.data ?? [], rows, i).map((o) => (
              <option key={o.value} value={o.value} disabled={o.disabled}>
                {o.value}
              </option>
            ))}
          </select>
          <input className="cv-input" aria-label="指标名称" placeholder="名称" value={r.label} onChange={(e) => change(i, { label: e.target.value })} />
          <input className="cv-input cv-rd-unit" aria-label="单位" placeholder="单位" value={r.unit} onChange={(e) => change(i, { unit: e.target.value })} />
          <select className="cv-select" aria-label="汇总方式" value={r.agg} onChange={(e) => change(i, { agg: e.target.value })}>
            {AGGREGATIONS.map((a) => (
              <option key={a.value} value={a.value}>
                {a.label}
              </option>
            ))}
          </select>
          <button
            type="button"
            className="cv-icon-btn"
            aria-label="移除指标"
            title="移除指标"
            onClick={() => setRows((all) => all.filter((_, j) => j !== i))}
          >
            <Trash2 size={15} aria-hidden="true" />
          </button>
        </div>
      ))}
      <div className="cv-rd-trend-actions">
        <button
          type="button"
          className="cv-btn cv-btn-sm"
          disabled={rows.length >= MAX_TREND_ROWS}
          onClick={() => setRows((all) => [...all, emptyRow()])}
        >
          <Plus size={14} aria-hidden="true" /> 添加指标
        </button>
        <button type="button" className="cv-btn cv-btn-sm cv-btn-primary" disabled={!canSaveTrend(rows, saving)} onClick={() => void save()}>
          保存详情
        </button>
      </div>
    </div>
  );
}
