// The view editor: widths, height, bound metrics, display code and the pinned-card code of a
// widget, or a new chart, with a preview the server computes.
import { useMemo, useRef, useState } from "react";
import { Plus } from "lucide-react";
import { request, invalidate } from "../../foundation/api/request";
import { Dialog } from "../../foundation/display/dialog";
import { errorMessage } from "../../foundation/display/errorLine";
import { Field } from "../../foundation/display/field";
import { notify } from "../../foundation/display/notices";
import { MetricPicker } from "../../infrastructure/charts";
import { WidgetBody } from "../bodies";
import { dataPreviewText, type WidgetRecord } from "../model";
import { DisplayCodeFrame } from "../runtime/DisplayCodeFrame";
import { TEMPLATES } from "./templates";
import {
  MAX_ROWS,
  canSave,
  codeOf,
  draftInvalid,
  initialDraft,
  isNewChart,
  miniCodeOf,
  offersMiniCode,
  previewBody,
  previewWidget,
  saveRequest,
  stateKey,
  type PreviewState,
  type Row,
  type ViewDraft,
  type ViewTarget,
} from "./viewModel";
import "./editors.css";

export type ViewEditorProps = {
  /** The widget whose display changes; without one the editor adds a chart to `board`. */
  widget?: WidgetRecord;
  /** For a new chart: the project id, or "overview" for the overview board. */
  board?: string;
  onClose: () => void;
};

const DESKTOP = Array.from({ length: 12 }, (_, i) => i + 1);

type Preview = NonNullable<PreviewState> & { seq: number; title: string; unit: string; height: number | null };

function numberOrUndefined(text: string): number | undefined {
  if (!text.trim()) return undefined;
  const n = Number(text);
  return Number.isFinite(n) && n !== 0 ? n : undefined;
}

export default function ViewEditor({ widget, board = "overview", onClose }: ViewEditorProps) {
  const target: ViewTarget = useMemo(() => (widget ? { widget } : { board }), [widget, board]);
  const isNew = isNewChart(target);
  const [draft, setDraft] = useState<ViewDraft>(() => initialDraft(target));
  const [preview, setPreview] = useState<Preview | null>(null);
  const [codeResult, setCodeResult] = useState<string | null>(null);
  const [miniResult, setMiniResult] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const seq = useRef(0);
  const [miniOpen] = useState(() => !!miniCodeOf(initialDraft(target)));

  const key = stateKey(draft, isNew);
  const current = !!preview && preview.key === key;
  const invalid = draftInvalid(draft, isNew);
  const saveOk = canSave({ draft, isNew, busy, preview, codeResult, miniResult });
  const code = codeOf(draft);
  const mini = miniCodeOf(draft);
  const unit = isNew ? draft.unit : typeof widget?.config?.unit === "string" ? widget.config.unit : "";
  const height = typeof draft.view.height === "number" ? draft.view.height : null;

  const setView = (patch: Partial<ViewDraft["view"]>) => setDraft((d) => ({ ...d, view: { ...d.view, ...patch } }));
  const setRow = (i: number, row: Row) => setDraft((d) => ({ ...d, rows: d.rows.map((r, j) => (j === i ? row : r)) }));
  const removeRow = (i: number) => setDraft((d) => ({ ...d, rows: d.rows.filter((_, j) => j !== i) }));
  const addRow = () =>
    setDraft((d) =>
      d.rows.length >= MAX_ROWS
        ? d
        : { ...d, rows: [...d.rows, { project: d.rows[d.rows.length - 1]?.project ?? (isNew && board !== "overview" ? board : ""), metric: "", label: "" }] },
    );

  const runPreview = async () => {
    setError(null);
    setCodeResult(null);
    setMiniResult(null);
    setPreview(null);
    setBusy(true);
    const at = { key, code, title: draft.title, unit, height };
    try {
      const data = await request<Record<string, any>>("POST", "/api/widgets/preview", previewBody(draft, target));
      seq.current += 1;
      setPreview({ ...at, data: data && typeof data === "object" ? data : {}, seq: seq.current });
      if (!at.code) setCodeResult("");
    } catch (err) {
      setError(errorMessage(err));
    } finally {
      setBusy(false);
    }
  };

  const save = async () => {
    setBusy(true);
    setError(null);
    const req = saveRequest(draft, target);
    try {
      await request(req.method, req.path, req.body);
    } catch (err) {
      setError(errorMessage(err));
      setBusy(false);
      return;
    }
    void invalidate("project", "overview", "design-board");
    notify("已保存到服务端看板");
    onClose();
  };

  const reset = () => {
    setDraft((d) => ({ ...d, view: {}, rows: [] }));
    setPreview(null);
    setCodeResult(null);
    setMiniResult(null);
    setError(null);
  };

  const shownError = error ?? (codeResult || null) ?? (miniResult || null);
  const sample = preview?.data ?? widget?.data ?? {};

  return (
    <Dialog
      wide
      className="cv-ve"
      title={widget ? "自定义组件 · " + (widget.title ?? "") : "添加图表组件"}
      onClose={onClose}
      dismissible={!busy}
      footer={
        <div className="cv-ve-foot">
          <p className="cv-ve-note">保存后，同一服务端的所有设备共用此配置。自定义代码需要先预览成功。</p>
          <div className="cv-ve-buttons">
            {!isNew ? (
              <button type="button" className="cv-btn" onClick={reset} disabled={busy}>
                恢复默认
              </button>
            ) : null}
            <button type="button" className="cv-btn" onClick={() => void runPreview()} disabled={invalid || busy}>
              预览
            </button>
            <button type="button" className="cv-btn cv-btn-primary" onClick={() => void save()} disabled={!saveOk}>
              保存到看板
            </button>
          </div>
        </div>
      }
    >
      <div className="cv-ve-fields">
        <Field label="组件标题" className="cv-ve-title">
          <input className="cv-input" value={draft.title} onChange={(e) => setDraft((d) => ({ ...d, title: e.target.value }))} />
        </Field>
        <Field label="桌面宽度">
          <select
            className="cv-select"
            value={typeof draft.view.columns === "number" ? String(draft.view.columns) : ""}
            onChange={(e) => setView({ columns: e.target.value ? Number(e.target.value) : undefined })}
          >
            <option value="">自适应</option>
            {DESKTOP.map((n) => (
              <option key={n} value={n}>
                {n} / 12 格
              </option>
            ))}
          </select>
        </Field>
        <Field label="手机宽度">
          <select
            className="cv-select"
            value={typeof draft.view.mobileColumns === "number" ? String(draft.view.mobileColumns) : ""}
            onChange={(e) => setView({ mobileColumns: e.target.value ? Number(e.target.value) : undefined })}
          >
            <option value="">自适应</option>
            {[1, 2].map((n) => (
              <option key={n} value={n}>
                {n} / 2 格
              </option>
            ))}
          </select>
        </Field>
        <Field label="内容高度 · px">
          <input
            className="cv-input"
            type="number"
            min={80}
            max={1200}
            placeholder="自动"
            value={typeof draft.view.height === "number" ? String(draft.view.height) : ""}
            onChange={(e) => setView({ height: numberOrUndefined(e.target.value) })}
          />
        </Field>
        {isNew ? (
          <Field label="单位">
            <input className="cv-input" value={draft.unit} onChange={(e) => setDraft((d) => ({ ...d, unit: e.target.value }))} />
          </Field>
        ) : null}
      </div>

      <section className="cv-ve-section">
        <header className="cv-ve-head">
          <h3>{isNew ? "数据源" : "附加指标"}</h3>
          <button type="button" className="cv-btn cv-btn-sm" onClick={addRow} disabled={draft.rows.length >= MAX_ROWS}>
            <Plus size={14} aria-hidden="true" /> 添加指标
          </button>
        </header>
        <div className="cv-ve-rows">
          {draft.rows.map((r, i) => (
            <MetricPicker key={i} value={r} onChange={(next) => setRow(i, next)} onRemove={() => removeRow(i)} />
          ))}
        </div>
        {!isNew ? (
          <p className="cv-ve-hint">
            原组件数据始终保留在 ctx.widget。添加指标后，ctx.lines 优先使用附加指标。
            {draft.rows.length && !code ? <> 请选择模板或填写 JSX 来展示附加指标。</> : null}
          </p>
        ) : null}
      </section>

      <section className="cv-ve-section">
        <header className="cv-ve-head">
          <h3>展示代码 · React / SVG</h3>
          <select
            className="cv-select cv-ve-template"
            aria-label="载入模板"
            value=""
            onChange={(e) => {
              const t = TEMPLATES.find((x) => x.name === e.target.value);
              if (t) setView({ code: t.code });
            }}
          >
            <option value="">载入模板</option>
            {TEMPLATES.map((t) => (
              <option key={t.name} value={t.name}>
                {t.name}
              </option>
            ))}
          </select>
        </header>
        <textarea
          className="cv-textarea cv-ve-code"
          aria-label="组件代码"
          spellCheck={false}
          placeholder="留空沿用原组件。选择模板开始，或直接编写 function Widget({ ctx }) { … }"
          value={typeof draft.view.code === "string" ? draft.view.code : ""}
          onChange={(e) => setView({ code: e.target.value })}
        />
      </section>

      {offersMiniCode(target) ? (
        <details className="cv-ve-fold" open={miniOpen || undefined}>
          <summary>首页置顶卡片 · 独立 JSX</summary>
          <p className="cv-ve-hint">组件置顶后生效。使用相同的 ctx 数据，建议高度 72 像素。留空使用默认小卡片。</p>
          <textarea
            className="cv-textarea cv-ve-code cv-ve-mini"
            aria-label="首页置顶卡片代码"
            spellCheck={false}
            placeholder="function Widget({ctx}) { return <strong>{ctx.fmt(ctx.widget.value)}</strong> }"
            value={typeof draft.view.miniCode === "string" ? draft.view.miniCode : ""}
            onChange={(e) => setView({ miniCode: e.target.value })}
          />
        </details>
      ) : null}

      <details className="cv-ve-fold">
        <summary>可用数据和内置组件</summary>
        <p className="cv-ve-hint">
          ctx.lines 是图表序列，每条有 label、metric 和 points，点为 {"{ t, v }"}，t 为 Unix 秒；ctx.widget 是组件的原始数据，另有
          ctx.title、ctx.unit、ctx.height 和 ctx.theme（当前配色）。
        </p>
        <p className="cv-ve-hint">
          ctx.TimeChart 支持 kind 为 "line"、"area"、"bar"，每条序列可单独设置 kind、color，stack 相同的柱会堆叠；用量数据见
          ctx.usage.groups、ctx.usage.total、ctx.usage.trend。另有 ctx.Sparkline、ctx.Gauge、ctx.HourBars 和数字格式 ctx.fmt。
        </p>
        <p className="cv-ve-hint">代码在浏览器隔离环境中运行，请使用采集器提供数据。不要在代码中填写凭证。</p>
        <pre className="cv-ve-json">{dataPreviewText(sample)}</pre>
      </details>

      {preview ? (
        <section className="cv-ve-section cv-ve-preview" data-current={current || undefined}>
          <h3 className={current ? undefined : "cv-ve-stale"}>{current ? "数据预览" : "已修改，请重新预览"}</h3>
          <div className="cv-ve-preview-body">
            {preview.code ? (
              <DisplayCodeFrame
                key={preview.seq}
                code={preview.code}
                data={preview.data}
                title={preview.title}
                unit={preview.unit}
                height={preview.height}
                onResult={setCodeResult}
              />
            ) : (
              <WidgetBody widget={previewWidget(draft, target, preview.data)} />
            )}
          </div>
          {mini && current ? (
            <div className="cv-ve-mini-preview">
              <h4>首页小卡片</h4>
              <div className="cv-ve-mini-box">
                <DisplayCodeFrame
                  key={preview.seq}
                  code={mini}
                  data={preview.data}
                  title={preview.title}
                  unit={preview.unit}
                  height={72}
                  onResult={setMiniResult}
                />
              </div>
            </div>
          ) : null}
        </section>
      ) : null}

      {shownError ? (
        <div className="cv-ve-error" role="alert">
          {shownError}
        </div>
      ) : null}
    </Dialog>
  );
}
