import { useState } from "react";
import { LoaderCircle, ShieldAlert } from "lucide-react";
import { invalidate } from "../../foundation/api/request";
import { Dialog, useConfirm } from "../../foundation/display/dialog";
import { ErrorLine, errorMessage } from "../../foundation/display/errorLine";
import { Field } from "../../foundation/display/field";
import { notify } from "../../foundation/display/notices";
import type { CollectorRecord } from "../types";
import { saveSource } from "../api";
import {
  canSave,
  initialSource,
  MAX_INTERVAL,
  MIN_INTERVAL,
  RUN_CONFIRM,
  savedNotice,
  sourceBody,
  sourceHint,
  sourceNotice,
  type SourceForm,
} from "./source";

/** Adds or edits a collector that runs a shell script on the Corvane host. */
export function SourceDialog({
  projectId,
  collector,
  demo,
  onClose,
}: {
  projectId: string;
  collector?: CollectorRecord;
  demo: boolean;
  onClose: () => void;
}) {
  const [form, setForm] = useState<SourceForm>(() => initialSource(collector));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const confirm = useConfirm();
  const set = (k: keyof SourceForm) => (e: { target: { value: string } }) => setForm((f) => ({ ...f, [k]: e.target.value }));

  const save = async () => {
    if (!canSave(form) || saving) return;
    if (!demo && !(await confirm.ask({ title: "保存并执行", question: RUN_CONFIRM, action: "保存并执行", danger: false }))) return;
    setError("");
    setSaving(true);
    const prefix = form.prefix.trim();
    try {
      const result = await saveSource(projectId, sourceBody(form, collector?.id));
      void invalidate("project", "overview", "metrics");
      notify(savedNotice(demo, prefix, result));
      onClose();
    } catch (err) {
      setError(errorMessage(err));
      setSaving(false);
    }
  };

  return (
    <Dialog
      title="自定义数据源"
      wide
      onClose={onClose}
      dismissible={!saving}
      footer={
        <>
          <button type="button" className="cv-btn" onClick={onClose} disabled={saving}>
            取消
          </button>
          <button type="button" className="cv-btn cv-btn-primary" onClick={() => void save()} disabled={saving || !canSave(form)}>
            {saving ? <LoaderCircle size={15} className="cv-spin" aria-hidden="true" /> : null}
            {demo ? "添加演示数据" : "保存并执行"}
          </button>
        </>
      }
    >
      <div className="cv-coll-source">
        <div className="cv-coll-source-grid">
          <Field label="采集器名称">
            <input className="cv-input" value={form.name} onChange={set("name")} />
          </Field>
          <Field label="指标前缀">
            <input className="cv-input cv-mono" value={form.prefix} onChange={set("prefix")} spellCheck={false} />
          </Field>
          <Field label="周期 · 秒">
            <input
              className="cv-input cv-mono"
              type="number"
              min={MIN_INTERVAL}
              max={MAX_INTERVAL}
              step={60}
              value={form.interval}
              onChange={set("interval")}
            />
          </Field>
        </div>
        <h3 className="cv-coll-source-heading">Shell 脚本</h3>
        <textarea
          className="cv-textarea cv-mono cv-coll-script"
          aria-label="采集脚本"
          spellCheck={false}
          autoCorrect="off"
          autoCapitalize="off"
          value={form.command}
          onChange={set("command")}
          rows={12}
        />
        <p className="cv-field-hint">{sourceHint(form.prefix)}</p>
        <div className="cv-coll-warn">
          <ShieldAlert size={16} aria-hidden="true" />
          <span>{sourceNotice(demo)}</span>
        </div>
        {error ? <ErrorLine message={error} /> : null}
      </div>
      {confirm.dialog}
    </Dialog>
  );
}
