import { useState } from "react";
import { Copy, ShieldAlert } from "lucide-react";
import { copyText } from "../foundation/display/copy";
import { Dialog } from "../foundation/display/dialog";
import { ErrorLine, errorMessage } from "../foundation/display/errorLine";
import { Field } from "../foundation/display/field";
import { createKey, getSchema } from "./api";
import { SCOPES, type AgentDoc, type AgentKey, type Credential } from "./model";

export function NewKeyDialog({
  credentials,
  onCreated,
  onClose,
}: {
  credentials: Credential[];
  onCreated: (key: AgentKey) => void;
  onClose: () => void;
}) {
  const [name, setName] = useState("");
  const [scope, setScope] = useState<"panel" | "ops">("panel");
  const [chosen, setChosen] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);

  const submit = async () => {
    if (!name.trim() || busy) return;
    setBusy(true);
    setError(null);
    try {
      const key = await createKey({ name: name.trim(), scope, credentials: chosen });
      onCreated(key);
    } catch (err) {
      setError(err);
      setBusy(false);
    }
  };
  const toggle = (id: string) => setChosen((c) => (c.includes(id) ? c.filter((x) => x !== id) : [...c, id]));

  return (
    <Dialog
      title="新建外置 Agent 密钥"
      onClose={() => !busy && onClose()}
      dismissible={!busy}
      className="cv-xa-new"
      footer={
        <>
          <button type="button" className="cv-btn" disabled={busy} onClick={onClose}>
            取消
          </button>
          <button type="submit" form="cv-xa-new-form" className="cv-btn cv-btn-primary" disabled={!name.trim() || busy}>
            生成密钥
          </button>
        </>
      }
    >
      <form
        id="cv-xa-new-form"
        className="cv-xa-form"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <Field label="Agent 名称" hint="有效期 30 天，期间可随时查看和撤销。">
          <input
            className="cv-input"
            maxLength={60}
            placeholder="例如 Codex · 日常运维"
            value={name}
            autoFocus
            onChange={(e) => setName(e.target.value)}
          />
        </Field>
        <fieldset className="cv-xa-scopes">
          <legend className="cv-field-label">访问范围</legend>
          {SCOPES.map((s) => (
            <label key={s.value} className="cv-xa-scope" data-checked={scope === s.value}>
              <input type="radio" name="scope" value={s.value} checked={scope === s.value} onChange={() => setScope(s.value)} />
              <span>
                <span className="cv-xa-scope-name">{s.label}</span>
                <span className="cv-xa-scope-text">{s.text}</span>
              </span>
            </label>
          ))}
        </fieldset>
        {scope === "ops" ? (
          <p className="cv-xa-warn" role="note">
            <ShieldAlert size={15} aria-hidden="true" />
            仅交给可信 Agent。命令可直接执行并访问主机文件，权限与服务进程或对应 SSH 账号相同。
          </p>
        ) : null}
        {credentials.length > 0 ? (
          <details className="cv-xa-grants">
            <summary>授权读取已保存的密钥 · 已选 {chosen.length}</summary>
            <p className="cv-xa-grants-note">勾选后对方可按项读取明文。密钥换新后需重新授权。运维操作可直接复用 SSH 连接。</p>
            {credentials.map((c) => (
              <label key={c.id} className="cv-xa-grant">
                <input type="checkbox" checked={chosen.includes(c.id)} onChange={() => toggle(c.id)} />
                {c.name || c.id}
              </label>
            ))}
          </details>
        ) : null}
        {error ? <ErrorLine message={errorMessage(error)} /> : null}
      </form>
    </Dialog>
  );
}

type SchemaState = { status: "idle" } | { status: "loading" } | { status: "done"; text: string } | { status: "error"; text: string };

const schemaText = (v: unknown) => (typeof v === "string" ? v : JSON.stringify(v, null, 2));

export function DocsDialog({ docs, demo, scope, onClose }: { docs: AgentDoc[]; demo: boolean; scope: string | undefined; onClose: () => void }) {
  const [schema, setSchema] = useState<SchemaState>({ status: "idle" });
  const toggleSchema = async () => {
    if (schema.status !== "idle") {
      setSchema({ status: "idle" });
      return;
    }
    setSchema({ status: "loading" });
    try {
      setSchema({ status: "done", text: schemaText(await getSchema(scope)) });
    } catch (err) {
      setSchema({ status: "error", text: errorMessage(err) });
    }
  };

  return (
    <Dialog title="外置 Agent 接入文档" wide onClose={onClose} className="cv-xa-docs">
      <p className="cv-xa-docs-text">前 3 份文档可直接阅读。调用接口规范时请携带 Agent SK，地址里不含密钥。</p>
      <ul className="cv-xa-doc-list">
        {docs.map((d) => (
          <li key={d.name} className="cv-xa-doc">
            <div className="cv-xa-doc-main">
              {demo ? (
                <span className="cv-xa-doc-name">{d.name}</span>
              ) : (
                <a className="cv-xa-doc-name" href={d.url} target="_blank" rel="noopener noreferrer">
                  {d.name}
                </a>
              )}
              <span className="cv-xa-doc-url cv-mono">{d.url}</span>
            </div>
            {d.schema && !demo ? (
              <button type="button" className="cv-btn cv-btn-sm" aria-expanded={schema.status !== "idle"} onClick={() => void toggleSchema()}>
                {schema.status === "idle" ? "预览 JSON" : "收起"}
              </button>
            ) : (
              <button type="button" className="cv-btn cv-btn-sm" aria-label={"复制" + d.name + "地址"} onClick={() => void copyText(d.url)}>
                <Copy size={14} aria-hidden="true" />
                复制地址
              </button>
            )}
          </li>
        ))}
      </ul>
      {schema.status === "loading" ? <p className="cv-xa-schema-wait">加载中…</p> : null}
      {schema.status === "error" ? <ErrorLine message={schema.text} /> : null}
      {schema.status === "done" ? (
        <pre className="cv-xa-schema" tabIndex={0} aria-label="接口规范">
          {schema.text}
        </pre>
      ) : null}
    </Dialog>
  );
}
