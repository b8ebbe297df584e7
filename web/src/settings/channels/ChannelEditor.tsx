import { useState } from "react";
import { Plus, X } from "lucide-react";
import { api, invalidate } from "../../foundation/api/request";
import { Dialog } from "../../foundation/display/dialog";
import { errorMessage } from "../../foundation/display/errorLine";
import { Field } from "../../foundation/display/field";
import { notify } from "../../foundation/display/notices";
import {
  CHANNEL_KINDS,
  SCRIPT_ENDPOINT_PLACEHOLDER,
  SEVERITIES,
  boundSecretNames,
  changeKind,
  endpointLocked,
  formOf,
  kindLabel,
  kindOf,
  newForm,
  saveBody,
  saveNotice,
  type Channel,
  type ChannelForm,
  type SecretRow,
} from "./kinds";

const seg = encodeURIComponent;

/**
 * Adds or edits a channel. Typed secret values live in this component's state only:
 * they go out in the save request and are gone when the dialog closes.
 */
export function ChannelEditor({
  channel,
  projects,
  onClose,
}: {
  channel: Channel | null;
  projects: { id: string; name: string }[];
  onClose: () => void;
}) {
  const isNew = channel === null;
  const [form, setForm] = useState<ChannelForm>(() => (channel ? formOf(channel) : newForm()));
  const [saving, setSaving] = useState(false);
  const bound = boundSecretNames(channel);
  const locked = form.type === "script" && endpointLocked(bound);
  const kind = kindOf(form.type);
  const script = form.type === "script";

  const set = (patch: Partial<ChannelForm>) => setForm((f) => ({ ...f, ...patch }));
  const setConfig = (key: string, value: string) => setForm((f) => ({ ...f, config: { ...f.config, [key]: value } }));
  const setRow = (i: number, patch: Partial<SecretRow>) =>
    setForm((f) => ({ ...f, secrets: f.secrets.map((r, j) => (j === i ? { ...r, ...patch } : r)) }));

  const save = async () => {
    const built = saveBody(form, bound);
    if (!built.ok) {
      notify(built.message, "error");
      return;
    }
    setSaving(true);
    try {
      if (isNew) await api.post("/api/channels", built.body);
      else await api.patch("/api/channels/" + seg(channel.id), built.body);
      void invalidate("channels");
      notify(saveNotice(isNew, form.type));
      onClose();
    } catch (err) {
      notify(errorMessage(err), "error");
      setSaving(false);
    }
  };

  return (
    <Dialog
      title={isNew ? "添加通知渠道" : "编辑通知渠道"}
      wide={script}
      onClose={() => !saving && onClose()}
      dismissible={!saving}
      className="cv-channel-editor"
      footer={
        <>
          <button type="button" className="cv-btn" disabled={saving} onClick={onClose}>
            取消
          </button>
          <button type="button" className="cv-btn cv-btn-primary" disabled={saving} onClick={() => void save()}>
            {saving ? "保存中…" : "保存渠道"}
          </button>
        </>
      }
    >
      <div className="cv-set-form">
        <div className="cv-set-grid">
          <Field label="类型">
            <select
              className="cv-select"
              value={form.type}
              disabled={!isNew}
              onChange={(e) => setForm((f) => changeKind(f, e.target.value))}
            >
              {CHANNEL_KINDS.map((k) => (
                <option key={k.code} value={k.code}>
                  {k.label}
                </option>
              ))}
              {kind ? null : <option value={form.type}>{kindLabel(form.type)}</option>}
            </select>
          </Field>
          <Field label="名称">
            <input
              className="cv-input"
              placeholder={kindLabel(form.type)}
              value={form.name}
              onChange={(e) => set({ name: e.target.value })}
            />
          </Field>
          <Field label="关联项目">
            <select className="cv-select" value={form.projectId} onChange={(e) => set({ projectId: e.target.value })}>
              <option value="">所有项目</option>
              {projects.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
              {form.projectId && !projects.some((p) => p.id === form.projectId) ? (
                <option value={form.projectId}>指定项目</option>
              ) : null}
            </select>
          </Field>
          {(kind?.fields ?? []).map((f) => (
            <Field key={f.key} label={f.label}>
              <input
                className="cv-input cv-mono"
                spellCheck={false}
                autoCapitalize="off"
                autoComplete="off"
                placeholder={f.placeholder}
                value={form.config[f.key] ?? ""}
                onChange={(e) => setConfig(f.key, e.target.value)}
              />
            </Field>
          ))}
          <Field label="推送级别" hint={kind?.hint}>
            <select className="cv-select" value={form.minSeverity} onChange={(e) => set({ minSeverity: e.target.value })}>
              {SEVERITIES.map((s) => (
                <option key={s.value} value={s.value}>
                  {s.label}
                </option>
              ))}
            </select>
          </Field>
        </div>
        {script ? (
          <ScriptEditor form={form} locked={locked} setConfig={setConfig} setRow={setRow} setForm={setForm} />
        ) : null}
      </div>
    </Dialog>
  );
}

function ScriptEditor({
  form,
  locked,
  setConfig,
  setRow,
  setForm,
}: {
  form: ChannelForm;
  locked: boolean;
  setConfig: (key: string, value: string) => void;
  setRow: (i: number, patch: Partial<SecretRow>) => void;
  setForm: (update: (f: ChannelForm) => ChannelForm) => void;
}) {
  return (
    <div className="cv-script">
      <Field
        label="请求地址"
        hint={locked ? "地址已锁定。更换地址前请先移除私密字段并保存。" : "固定的公网 HTTPS 地址，查询参数由脚本生成。"}
      >
        <input
          className="cv-input cv-mono"
          spellCheck={false}
          autoCapitalize="off"
          placeholder={SCRIPT_ENDPOINT_PLACEHOLDER}
          readOnly={locked}
          value={form.config.endpoint ?? ""}
          onChange={(e) => setConfig("endpoint", e.target.value.trim())}
        />
      </Field>
      <Field label="公开参数 · JSON" hint="适合模板 ID 和业务选项。代码和公开参数对有运维权限的 Agent 可见。">
        <textarea
          className="cv-textarea cv-mono cv-script-params"
          rows={2}
          spellCheck={false}
          value={form.config.params ?? ""}
          onChange={(e) => setConfig("params", e.target.value)}
        />
      </Field>
      <div className="cv-field">
        <span className="cv-field-label">私密字段</span>
        {form.secrets.map((row, i) => (
          <div key={i} className="cv-secret-row">
            <input
              className="cv-input cv-mono"
              aria-label="字段名"
              placeholder="token"
              spellCheck={false}
              autoCapitalize="off"
              autoComplete="off"
              readOnly={row.bound}
              value={row.name}
              onChange={(e) => setRow(i, { name: e.target.value })}
            />
            <input
              className="cv-input cv-mono"
              type="password"
              aria-label="私密值"
              autoComplete="new-password"
              data-lpignore="true"
              data-1p-ignore="true"
              placeholder={row.bound ? "已绑定，留空保留" : "密钥或接收号码"}
              value={row.value}
              onChange={(e) => setRow(i, { value: e.target.value })}
            />
            <button
              type="button"
              className="cv-icon-btn"
              aria-label="移除私密字段"
              title="移除私密字段"
              onClick={() => setForm((f) => ({ ...f, secrets: f.secrets.filter((_, j) => j !== i) }))}
            >
              <X size={16} aria-hidden="true" />
            </button>
          </div>
        ))}
        <div>
          <button
            type="button"
            className="cv-btn cv-btn-sm"
            onClick={() => setForm((f) => ({ ...f, secrets: [...f.secrets, { name: "", value: "", bound: false }] }))}
          >
            <Plus size={14} aria-hidden="true" />
            {" 添加私密字段"}
          </button>
        </div>
        <div className="cv-field-hint">仅保存在服务端。脚本可通过 secrets.字段名 读取，请核对请求地址和代码。</div>
      </div>
      <Field label="通知代码 · JavaScript" hint="build 返回请求，返回 null 跳过事件。可选的 accept 需返回 true 确认受理。">
        <textarea
          className="cv-textarea cv-script-code"
          rows={13}
          spellCheck={false}
          autoCapitalize="off"
          autoCorrect="off"
          value={form.config.code ?? ""}
          onChange={(e) => setConfig("code", e.target.value)}
        />
      </Field>
      <details className="cv-script-help">
        <summary>事件字段与签名函数</summary>
        <p>event 提供 projectId、project、severity、title、message、at（Unix 秒）和 test。params 为公开参数。</p>
        <p>
          {"返回 method、headers、body、query。请求默认使用 POST 和 JSON，query 不带问号。脚本同步执行，不能直接联网。accept(status, data) 接收 2xx 的状态码和 JSON 或文本。"}
        </p>
        <p>{'支持 base64(text)、sha256(text) 和 hmac("sha256", key, text, "hex")。也可用 sha1 和 base64 输出。'}</p>
      </details>
    </div>
  );
}
