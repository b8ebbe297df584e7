import { useEffect, useRef, useState } from "react";
import { LoaderCircle, PlugZap } from "lucide-react";
import { invalidate } from "../../foundation/api/request";
import { Dialog } from "../../foundation/display/dialog";
import { ErrorLine, errorMessage } from "../../foundation/display/errorLine";
import { Field } from "../../foundation/display/field";
import { notify } from "../../foundation/display/notices";
import { addServer } from "../api";
import { checkAddForm, EMPTY_ADD_FORM, type AddForm } from "./rules";

// The typed password and key stay in this component's state only: they are sent once with a
// plain request (no mutation cache keeps the variables), and the state is wiped when the
// dialog closes after a successful save.
export function AddServerDialog({ onClose }: { onClose: () => void }) {
  const [form, setForm] = useState<AddForm>(EMPTY_ADD_FORM);
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const hostRef = useRef<HTMLInputElement>(null);
  // The dialog focuses its own box when it opens; the address field takes over right after.
  useEffect(() => {
    const t = setTimeout(() => hostRef.current?.focus(), 0);
    return () => clearTimeout(t);
  }, []);
  const set = (k: keyof AddForm) => (e: { target: { value: string } }) => setForm((f) => ({ ...f, [k]: e.target.value }));

  const close = () => {
    setForm(EMPTY_ADD_FORM);
    onClose();
  };

  const save = async () => {
    if (saving) return;
    setError("");
    const checked = checkAddForm(form);
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    setSaving(true);
    try {
      await addServer(checked.body);
      notify("服务器已接入，正在探查");
      void invalidate("servers", "overview");
      close();
    } catch (err) {
      setError(errorMessage(err));
      setSaving(false);
    }
  };

  return (
    <Dialog
      title="添加服务器"
      onClose={close}
      dismissible={!saving}
      className="cv-srv-add"
      footer={
        <>
          <button type="button" className="cv-btn" onClick={close} disabled={saving}>
            取消
          </button>
          <button type="button" className="cv-btn cv-btn-primary" onClick={() => void save()} disabled={saving}>
            {saving ? <LoaderCircle size={15} className="cv-spin" aria-hidden="true" /> : <PlugZap size={15} aria-hidden="true" />}
            测试连接并保存
          </button>
        </>
      }
    >
      <div
        className="cv-srv-form"
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.target as HTMLElement).tagName === "INPUT") void save();
        }}
      >
        <div className="cv-srv-form-grid">
          <Field label="IP / 域名">
            <input
              className="cv-input cv-mono"
              value={form.host}
              onChange={set("host")}
              placeholder="192.0.2.10"
              ref={hostRef}
              autoComplete="off"
              spellCheck={false}
            />
          </Field>
          <Field label="SSH 端口">
            <input className="cv-input cv-mono" value={form.port} onChange={set("port")} inputMode="numeric" autoComplete="off" />
          </Field>
          <Field label="用户名">
            <input className="cv-input" value={form.user} onChange={set("user")} autoComplete="off" spellCheck={false} />
          </Field>
          <Field label="名称">
            <input className="cv-input" value={form.name} onChange={set("name")} placeholder="可选" autoComplete="off" />
          </Field>
        </div>
        <Field label="密码（或私钥口令）">
          <input
            className="cv-input"
            type="password"
            value={form.password}
            onChange={set("password")}
            autoComplete="new-password"
            data-1p-ignore=""
            data-lpignore="true"
          />
        </Field>
        <Field label="私钥（可选）">
          <textarea
            className="cv-textarea cv-mono"
            value={form.privateKey}
            onChange={set("privateKey")}
            placeholder="-----BEGIN OPENSSH PRIVATE KEY-----"
            rows={4}
            autoComplete="off"
            spellCheck={false}
          />
        </Field>
        <p className="cv-field-hint">凭据只保存在你的 Corvane 服务端（权限 0600 的数据文件），不会发送给模型。</p>
        {error ? <ErrorLine message={error} /> : null}
      </div>
    </Dialog>
  );
}
