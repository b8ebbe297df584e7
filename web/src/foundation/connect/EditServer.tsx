import { useState, type FormEvent } from "react";
import { LoaderCircle } from "lucide-react";
import { editAction, type EditForm } from "../connections/edit";
import type { Connection } from "../connections/store";
import { ErrorLine } from "../display/errorLine";
import { Field } from "../display/field";
import { AddressField, KeyField } from "./serverFields";

/** Changes one saved connection: its name, or its address and key (checked with the server). */
export default function EditServer({ conn, onDone }: { conn: Connection; onDone: (saved: boolean) => void }) {
  const [form, setForm] = useState<EditForm>({ name: conn.name, address: conn.url, key: "" });
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<EditForm>) => setForm((f) => ({ ...f, ...patch }));

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    setError("");
    setBusy(true);
    try {
      const result = await editAction(conn, form);
      if (!result.ok) {
        setError(result.message);
        return;
      }
      onDone(true);
    } catch (err) {
      setError(err instanceof Error ? err.message : String(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="cv-saved-edit" onSubmit={submit} noValidate aria-label={"编辑 " + conn.name}>
      <Field label="显示名称（可选）">
        <input className="cv-input" type="text" value={form.name} onChange={(e) => set({ name: e.target.value })} />
      </Field>
      <AddressField value={form.address} onChange={(address) => set({ address })} />
      <KeyField value={form.key} onChange={(key) => set({ key })} hint="留空则保留当前密钥；改地址或密钥时会先验证服务器" />
      {error ? <ErrorLine message={error} /> : null}
      <div className="cv-saved-edit-actions">
        <button type="button" className="cv-btn cv-btn-sm" disabled={busy} onClick={() => onDone(false)}>
          取消
        </button>
        <button type="submit" className="cv-btn cv-btn-sm cv-btn-primary" disabled={busy} aria-busy={busy || undefined}>
          {busy ? <LoaderCircle size={14} className="cv-spin" aria-hidden="true" /> : null}
          保存
        </button>
      </div>
    </form>
  );
}
