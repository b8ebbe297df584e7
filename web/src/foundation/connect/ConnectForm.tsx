import { useState, type FormEvent } from "react";
import { useLocation, useNavigate } from "react-router";
import { Eye, LoaderCircle, LogIn, PlugZap } from "lucide-react";
import { connectAction, type ConnectForm as FormState } from "../connections/connect";
import { parseConnectionCode, targetOrigin } from "../connections/code";
import { enterConnection } from "../connections/store";
import { ErrorLine } from "../display/errorLine";
import { Field } from "../display/field";
import { notify } from "../display/notices";
import { Tabs } from "../display/tabs";
import { AddressField, KeyField } from "./serverFields";

export const LOGIN_FAILED_TEXT = "直达链接不可用。请运行 corvane info 获取新链接，或使用连接码。";

const MODES = [
  { value: "code", label: "连接码" },
  { value: "address", label: "地址 + 密钥" },
] as const;

export function codeTarget(code: string): string | null {
  const parsed = parseConnectionCode(code);
  return parsed ? targetOrigin(parsed.url) : null;
}

export function initialError(search: string): string {
  return new URLSearchParams(search).get("login") === "failed" ? LOGIN_FAILED_TEXT : "";
}

export function ConnectForm() {
  const navigate = useNavigate();
  const { search } = useLocation();
  const [form, setForm] = useState<FormState>({ mode: "code", code: "", address: "", key: "", name: "" });
  const [error, setError] = useState(() => initialError(search));
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<FormState>) => setForm((f) => ({ ...f, ...patch }));
  const target = form.mode === "code" ? codeTarget(form.code) : null;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    setError("");
    setBusy(true);
    try {
      const result = await connectAction(form);
      if (!result.ok) {
        setError(result.message);
        return;
      }
      notify("已连接 " + result.name);
      enterConnection(result.connection.id, navigate);
    } catch (err) {
      setError(err instanceof Error ? err.message : String(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="cv-cf" onSubmit={submit} noValidate>
      <div className="cv-cf-eyebrow">
        <PlugZap size={14} aria-hidden="true" />
        {" 连接服务端"}
      </div>
      <h2 className="cv-cf-title">连接你的 Corvane</h2>
      <Tabs tabs={MODES} value={form.mode} onChange={(mode) => set({ mode })} label="连接方式" className="cv-cf-tabs" />

      {form.mode === "code" ? (
        <Field label="连接码" hint="粘贴以 cv1: 开头的整段连接码，已包含端口和密钥">
          <textarea
            className="cv-textarea cv-mono cv-cf-code"
            placeholder="cv1:…"
            rows={3}
            spellCheck={false}
            autoCapitalize="off"
            autoCorrect="off"
            autoComplete="off"
            value={form.code}
            onChange={(e) => set({ code: e.target.value })}
          />
        </Field>
      ) : (
        <>
          <AddressField
            value={form.address}
            onChange={(address) => set({ address })}
            placeholder="https://…"
            hint="例如 https://ops.example.com:7241 或 http://192.168.1.20:7241"
          />
          <KeyField value={form.key} onChange={(key) => set({ key })} hint="以 cv_ 开头，执行 corvane info 查看" />
        </>
      )}

      {target ? (
        <div className="cv-cf-target">
          连接至 <span className="cv-mono">{target}</span>
        </div>
      ) : null}

      <Field label="显示名称（可选）">
        <input
          className="cv-input"
          type="text"
          placeholder="例如 香港运维机"
          value={form.name}
          onChange={(e) => set({ name: e.target.value })}
        />
      </Field>

      {error ? <ErrorLine message={error} /> : null}

      <button type="submit" className="cv-btn cv-btn-primary cv-btn-lg cv-btn-block" disabled={busy} aria-busy={busy || undefined}>
        {busy ? <LoaderCircle size={17} className="cv-spin" aria-hidden="true" /> : <LogIn size={17} aria-hidden="true" />}
        {" 连接"}
      </button>
      <button
        type="button"
        className="cv-btn cv-btn-lg cv-btn-block"
        disabled={busy}
        onClick={() => enterConnection("demo", navigate)}
      >
        <Eye size={17} aria-hidden="true" />
        {" 先看看演示数据"}
      </button>
    </form>
  );
}
