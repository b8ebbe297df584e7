import { useEffect, useState, type ReactNode } from "react";
import { Brain, ListChecks, LoaderCircle, Save, Search } from "lucide-react";
import { api, invalidate } from "../foundation/api/request";
import { list as listOf, obj, opt, text } from "../foundation/api/shape";
import { ErrorLine, errorMessage } from "../foundation/display/errorLine";
import { Field } from "../foundation/display/field";
import { notify } from "../foundation/display/notices";
import { Skeleton } from "../foundation/display/skeleton";
import { ChoiceGroup, Panel } from "./Panel";
import {
  MODEL_SEARCH_FROM,
  PROTOCOLS,
  THINKING_LEVELS,
  basePlaceholder,
  canDiscover,
  canSave,
  discoverBody,
  filterModels,
  formFromSettings,
  keyField,
  needsServerUpdate,
  protocolOf,
  saveBody,
  switchProtocol,
  type ModelForm,
  type ModelSettings,
  type Protocol,
} from "./modelConfig";

const discoveredShape = obj({ models: opt(listOf()), baseUrl: text });

type Props = { settings: ModelSettings | undefined; loading: boolean; error: unknown };

export function ModelPanel({ settings, loading, error }: Props) {
  const [form, setForm] = useState<ModelForm>(() => formFromSettings(settings));
  const [listOpen, setListOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [discoverError, setDiscoverError] = useState("");
  const [busy, setBusy] = useState<"discover" | "save" | null>(null);

  // A change of the saved protocol, address or model starts the form over (and drops any typed key).
  useEffect(() => {
    setForm(formFromSettings(settings));
    setListOpen(false);
    setSearch("");
  }, [settings?.modelProtocol, settings?.modelBaseUrl, settings?.model]);

  const panel = (children: ReactNode) => (
    <Panel icon={<Brain size={18} />} title="模型">
      {children}
    </Panel>
  );
  if (error && !settings) return panel(<ErrorLine error={error} />);
  if (loading || !settings) return panel(<Skeleton kind="settings" />);

  const proto = protocolOf(form.protocol);
  const outdated = needsServerUpdate(form.protocol, settings);
  const key = keyField(settings, form.values.baseUrl);
  const working = busy !== null;
  const models = form.values.models;
  const shown = filterModels(models, search);

  const setValues = (patch: Partial<ModelForm["values"]>) => setForm((f) => ({ ...f, values: { ...f.values, ...patch } }));

  const chooseProtocol = (p: Protocol) => {
    setForm((f) => switchProtocol(f, p));
    setListOpen(false);
    setSearch("");
    setDiscoverError("");
  };

  const discover = async () => {
    setBusy("discover");
    setDiscoverError("");
    try {
      const res = await api.post<{ models?: unknown; baseUrl?: unknown }>("/api/settings/models/discover", discoverBody(form), discoveredShape);
      const list = Array.isArray(res?.models) ? res.models.filter((m): m is string => typeof m === "string") : [];
      const base = typeof res?.baseUrl === "string" && res.baseUrl ? res.baseUrl : null;
      setValues(base ? { models: list, baseUrl: base } : { models: list });
      setSearch("");
      setListOpen(true);
    } catch (err) {
      setDiscoverError(errorMessage(err));
    } finally {
      setBusy(null);
    }
  };

  const save = async () => {
    setBusy("save");
    try {
      await api.patch("/api/settings", saveBody(form));
      // Forget what was typed, the key first.
      setForm((f) => ({ ...f, values: { ...f.values, apiKey: "" }, kept: {} }));
      setListOpen(false);
      void invalidate("settings", "agent-status");
      notify("模型配置已保存，下一条消息起生效");
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      setBusy(null);
    }
  };

  return panel(
    <div className="cv-set-form">
      <ChoiceGroup
        label="接口协议"
        options={PROTOCOLS.map((p) => ({ value: p.code, label: p.label }))}
        value={form.protocol}
        onChange={chooseProtocol}
        disabled={working}
      />
      {outdated ? <p className="cv-set-warn">{`当前服务端需要更新才能使用 ${proto.label} 协议。`}</p> : null}
      <div className="cv-set-grid">
        <Field label="接口地址 · Base URL" hint={"无需填写 " + proto.path}>
          <input
            className="cv-input cv-mono"
            type="url"
            aria-label="接口地址"
            autoCapitalize="off"
            autoCorrect="off"
            spellCheck={false}
            placeholder={basePlaceholder(form.protocol)}
            value={form.values.baseUrl}
            disabled={working}
            onChange={(e) => {
              setValues({ baseUrl: e.target.value, models: [] });
              setListOpen(false);
            }}
          />
        </Field>
        <Field label="API Key" hint={key.hint}>
          <input
            className="cv-input cv-mono"
            type="password"
            aria-label="API Key"
            autoComplete="new-password"
            spellCheck={false}
            placeholder={key.placeholder}
            value={form.values.apiKey}
            disabled={working}
            onChange={(e) => {
              setValues({ apiKey: e.target.value, models: [] });
              setListOpen(false);
            }}
          />
        </Field>
        <Field label="模型 ID">
          <div className="cv-set-inline">
            <input
              className="cv-input cv-mono"
              aria-label="模型 ID"
              autoCapitalize="off"
              spellCheck={false}
              placeholder="手动输入或从列表选择"
              value={form.values.model}
              disabled={busy === "save"}
              onChange={(e) => setValues({ model: e.target.value })}
            />
            {models.length > 0 ? (
              <button
                type="button"
                className="cv-btn"
                aria-label="选择模型"
                title="选择模型"
                aria-expanded={listOpen}
                disabled={working}
                onClick={() => setListOpen((o) => !o)}
              >
                <ListChecks size={15} aria-hidden="true" />
              </button>
            ) : null}
          </div>
        </Field>
        <Field label="思考强度">
          <select
            className="cv-select"
            value={form.thinking}
            disabled={busy === "save"}
            onChange={(e) => setForm((f) => ({ ...f, thinking: e.target.value }))}
          >
            {THINKING_LEVELS.map((t) => (
              <option key={t.value} value={t.value}>
                {t.label}
              </option>
            ))}
          </select>
        </Field>
      </div>
      {listOpen && models.length > 0 ? (
        <div className="cv-model-list">
          <div className="cv-model-list-head">{"可用模型 · " + models.length}</div>
          {models.length > MODEL_SEARCH_FROM ? (
            <label className="cv-model-search">
              <Search size={14} aria-hidden="true" />
              <input
                className="cv-input"
                aria-label="搜索模型"
                placeholder="搜索模型"
                value={search}
                disabled={working}
                onChange={(e) => setSearch(e.target.value)}
              />
            </label>
          ) : null}
          {shown.length === 0 ? (
            <p className="cv-set-text cv-muted">没有匹配的模型</p>
          ) : (
            <div className="cv-model-options">
              {shown.map((m) => (
                <button
                  key={m}
                  type="button"
                  className="cv-choice-btn cv-mono"
                  aria-pressed={m === form.values.model}
                  disabled={working}
                  onClick={() => {
                    setValues({ model: m });
                    setListOpen(false);
                  }}
                >
                  {m}
                </button>
              ))}
            </div>
          )}
        </div>
      ) : null}
      <div className="cv-set-actions">
        <button type="button" className="cv-btn" disabled={working || !canDiscover(form, settings)} onClick={() => void discover()}>
          {busy === "discover" ? <LoaderCircle size={15} className="cv-spin" aria-hidden="true" /> : <ListChecks size={15} aria-hidden="true" />}
          {" 获取可用模型"}
        </button>
        <button type="button" className="cv-btn cv-btn-primary" disabled={working || !canSave(form, settings)} onClick={() => void save()}>
          {busy === "save" ? <LoaderCircle size={15} className="cv-spin" aria-hidden="true" /> : <Save size={15} aria-hidden="true" />}
          {" 保存模型配置"}
        </button>
      </div>
      {discoverError ? <ErrorLine message={discoverError} /> : null}
    </div>,
  );
}
