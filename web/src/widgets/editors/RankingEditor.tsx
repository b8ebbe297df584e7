// The ranking editor: adds a ranking to a project board or changes one.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Plus, X } from "lucide-react";
import { projectQuery } from "../../foundation/api/queries";
import { request, invalidate } from "../../foundation/api/request";
import { Dialog } from "../../foundation/display/dialog";
import { errorMessage } from "../../foundation/display/errorLine";
import { Field } from "../../foundation/display/field";
import { notify } from "../../foundation/display/notices";
import { RANGES, normaliseRange } from "../../foundation/display/ranges";
import { metricNamesQuery } from "../../infrastructure/charts";
import { AGGREGATIONS, type WidgetRecord } from "../model";
import {
  clampLimit,
  initialRanking,
  rankingCollectors,
  rankingRequest,
  rankingSaveDisabled,
  suggestedName,
  type RankingDraft,
  type RankingRow,
} from "./rankingModel";
import "./editors.css";

export type RankingEditorProps = {
  projectId: string;
  /** The ranking to change; without one a new ranking is added. */
  widget?: WidgetRecord;
  /** The range the project page shows, whose answer is most likely cached. */
  range?: string;
  onClose: () => void;
};

function MetricSelect({ value, names, onChange }: { value: string; names: string[] | undefined; onChange: (m: string) => void }) {
  const list = [...(value && !(names ?? []).includes(value) ? [value] : []), ...(names ?? [])];
  return (
    <select className="cv-select" aria-label="指标" value={value} onChange={(e) => onChange(e.target.value)}>
      <option value="">{names && names.length === 0 ? "暂无指标" : "选择指标"}</option>
      {list.map((n) => (
        <option key={n} value={n}>
          {n}
        </option>
      ))}
    </select>
  );
}

export default function RankingEditor({ projectId, widget, range, onClose }: RankingEditorProps) {
  const [draft, setDraft] = useState<RankingDraft>(() => initialRanking(widget));
  const [busy, setBusy] = useState(false);
  const project = useQuery(projectQuery(projectId, normaliseRange(range)));
  const names = useQuery(metricNamesQuery(projectId));
  const detail = (project.data ?? {}) as { collectors?: any[]; servers?: any[]; board?: WidgetRecord[] };
  const collectors = rankingCollectors(detail.collectors, draft.collectorId);
  const editing = !!widget?.id;

  const set = (patch: Partial<RankingDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const setRow = (i: number, patch: Partial<RankingRow>) =>
    setDraft((d) => ({ ...d, rows: d.rows.map((r, j) => (j === i ? { ...r, ...patch } : r)) }));
  const chooseMetric = (i: number, metric: string) => {
    const row = draft.rows[i];
    const label = row.label.trim() ? row.label : suggestedName(metric, detail.collectors, detail.servers);
    setRow(i, { metric, label });
  };

  const save = async () => {
    const limit = clampLimit(draft.limit);
    const ready = { ...draft, limit: String(limit) };
    setDraft(ready);
    setBusy(true);
    const req = rankingRequest(ready, { widget, projectId, board: detail.board });
    try {
      await request(req.method, req.path, req.body);
    } catch (err) {
      notify(errorMessage(err), "error");
      setBusy(false);
      return;
    }
    void invalidate("project", "overview");
    notify(editing ? "排行列表已更新" : "已添加排行列表");
    onClose();
  };

  return (
    <Dialog
      className="cv-re"
      title={editing ? "编辑排行列表" : "添加排行列表"}
      onClose={onClose}
      dismissible={!busy}
      footer={
        <>
          <button type="button" className="cv-btn" onClick={onClose} disabled={busy}>
            取消
          </button>
          <button type="button" className="cv-btn cv-btn-primary" onClick={() => void save()} disabled={busy || rankingSaveDisabled(draft)}>
            {editing ? "保存修改" : "添加到面板"}
          </button>
        </>
      }
    >
      <div className="cv-re-form">
        <Field label="标题">
          <input className="cv-input" value={draft.title} onChange={(e) => set({ title: e.target.value })} />
        </Field>
        <div className="cv-re-pair">
          <Field label="名称列">
            <input className="cv-input" placeholder="名称" value={draft.labelTitle} onChange={(e) => set({ labelTitle: e.target.value })} />
          </Field>
          <Field label="数值列">
            <input className="cv-input" placeholder="数值" value={draft.valueTitle} onChange={(e) => set({ valueTitle: e.target.value })} />
          </Field>
        </div>
        <div className="cv-re-pair">
          <Field label="单位">
            <input className="cv-input" value={draft.unit} onChange={(e) => set({ unit: e.target.value })} />
          </Field>
          <Field label="默认显示条数">
            <input
              className="cv-input"
              type="number"
              min={1}
              max={200}
              value={draft.limit}
              onChange={(e) => set({ limit: e.target.value })}
              onBlur={() => set({ limit: String(clampLimit(draft.limit)) })}
            />
          </Field>
        </div>

        <div className="cv-field">
          <span className="cv-field-label">排行来源</span>
          <div className="cv-re-switch" role="group" aria-label="排行来源">
            <button type="button" aria-pressed={draft.mode === "metric"} onClick={() => set({ mode: "metric" })}>
              项目指标
            </button>
            <button type="button" aria-pressed={draft.mode === "collector"} onClick={() => set({ mode: "collector" })}>
              采集器明细
            </button>
          </div>
        </div>

        {draft.mode === "collector" ? (
          <>
            <Field label="采集器" hint="读取最新一次采集返回的 data 数组，每条记录对应一行。">
              <select className="cv-select" value={draft.collectorId} onChange={(e) => set({ collectorId: e.target.value })}>
                <option value="">{collectors.length ? "选择采集器" : "暂无明细采集器"}</option>
                {draft.collectorId && !collectors.some((c) => c.id === draft.collectorId) ? (
                  <option value={draft.collectorId}>{draft.collectorId}</option>
                ) : null}
                {collectors.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.name || c.id}
                  </option>
                ))}
              </select>
            </Field>
            <div className="cv-re-triple">
              <Field label="名称字段">
                <input className="cv-input" placeholder="label" value={draft.labelKey} onChange={(e) => set({ labelKey: e.target.value })} />
              </Field>
              <Field label="数值字段">
                <input className="cv-input" placeholder="value" value={draft.valueKey} onChange={(e) => set({ valueKey: e.target.value })} />
              </Field>
              <Field label="补充字段（可选）">
                <input className="cv-input" placeholder="detail" value={draft.detailKey} onChange={(e) => set({ detailKey: e.target.value })} />
              </Field>
            </div>
          </>
        ) : (
          <>
            <div className="cv-re-pair">
              <Field label="统计方式">
                <select className="cv-select" value={draft.agg} onChange={(e) => set({ agg: e.target.value })}>
                  {AGGREGATIONS.map((a) => (
                    <option key={a.value} value={a.value}>
                      {a.label}
                    </option>
                  ))}
                </select>
              </Field>
              <Field label="时间范围">
                <select className="cv-select" value={draft.range} onChange={(e) => set({ range: e.target.value })}>
                  {RANGES.map((r) => (
                    <option key={r.value} value={r.value}>
                      {r.label}
                    </option>
                  ))}
                </select>
              </Field>
            </div>
            <p className="cv-ve-hint">每行选择同一单位的指标。每日累计快照选最新值，独立分段数据选区间求和，持续增长的计数器选累计增量。</p>
            <div className="cv-re-rows">
              {draft.rows.map((r, i) => (
                <div key={i} className="cv-re-row">
                  <input className="cv-input" aria-label="名称" placeholder="名称" value={r.label} onChange={(e) => setRow(i, { label: e.target.value })} />
                  <MetricSelect value={r.metric} names={names.isSuccess ? names.data : undefined} onChange={(m) => chooseMetric(i, m)} />
                  <button
                    type="button"
                    className="cv-icon-btn"
                    aria-label="移除"
                    title="移除"
                    disabled={draft.rows.length <= 1}
                    onClick={() => setDraft((d) => ({ ...d, rows: d.rows.filter((_, j) => j !== i) }))}
                  >
                    <X size={16} aria-hidden="true" />
                  </button>
                </div>
              ))}
            </div>
            <button
              type="button"
              className="cv-btn cv-btn-sm cv-re-add"
              onClick={() => setDraft((d) => ({ ...d, rows: [...d.rows, { label: "", metric: "" }] }))}
            >
              <Plus size={14} aria-hidden="true" /> 添加一行
            </button>
          </>
        )}
      </div>
    </Dialog>
  );
}
