import { Fragment, useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link } from "react-router";
import { BookOpen, Copy, Eye, EyeOff, Info, KeyRound, Plus, RotateCw, Trash2 } from "lucide-react";
import { invalidate } from "../foundation/api/request";
import { useActiveConnection } from "../foundation/connections/store";
import { copyText } from "../foundation/display/copy";
import { Dialog } from "../foundation/display/dialog";
import { ErrorLine, errorMessage } from "../foundation/display/errorLine";
import { notify } from "../foundation/display/notices";
import { Skeleton } from "../foundation/display/skeleton";
import { relativeTime } from "../foundation/display/time";
import { keysQuery, revealKey, revokeKey } from "./api";
import { DocsDialog, NewKeyDialog } from "./dialogs";
import {
  DEMO_BASE,
  TOKEN_LATER,
  TOKEN_NONE,
  chooseKey,
  composePrompt,
  daysLeft,
  documents,
  expiryText,
  grantsLine,
  highlightLine,
  readChoice,
  scopeName,
  storeChoice,
  type AgentKey,
} from "./model";
import "./external-agent.css";

const MASK = "••••••••••••••••••••••••";

function Preview({ text }: { text: string }) {
  const lines = useMemo(() => text.split("\n"), [text]);
  return (
    <pre className="cv-xa-preview" tabIndex={0} aria-label="Agent 提示词">
      {lines.map((line, i) => (
        <Fragment key={i}>
          {highlightLine(line).map((p, j) =>
            p.mark ? (
              <span key={j} className="cv-xa-hl" data-mark={p.mark}>
                {p.text}
              </span>
            ) : (
              p.text
            ),
          )}
          {i < lines.length - 1 ? "\n" : null}
        </Fragment>
      ))}
    </pre>
  );
}

type Busy = null | "reveal" | "copy-sk" | "copy-prompt" | "revoke";

export default function ExternalAgentView() {
  const conn = useActiveConnection();
  const connId = conn?.id ?? "";
  const demo = conn?.kind === "demo";
  const base = demo || !conn ? DEMO_BASE : conn.url;
  const query = useQuery(keysQuery(connId));
  const [stored, setStored] = useState(() => readChoice(connId));
  const [shown, setShown] = useState<{ keyId: string; token: string } | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const [creating, setCreating] = useState(false);
  const [asking, setAsking] = useState(false);
  const [docsOpen, setDocsOpen] = useState(false);
  const [task, setTask] = useState("");
  const [taskOpen, setTaskOpen] = useState(false);

  const data = query.data;
  const keys = data?.keys ?? [];
  const credentials = data?.credentials ?? [];
  const key = chooseKey(keys, stored);
  const token = shown && key && shown.keyId === key.id ? shown.token : null;

  const choose = (k: AgentKey) => {
    // A token is held only while it is shown for its own key.
    setShown(null);
    setStored(k.id);
    storeChoice(connId, k.id);
  };
  const refetch = () => void invalidate("external-keys");

  // One operation at a time; any failure refreshes the list since the key may be gone.
  const run = async (what: Exclude<Busy, null>, work: () => Promise<void>) => {
    if (busy) return;
    setBusy(what);
    try {
      await work();
    } catch (err) {
      notify(errorMessage(err), "error");
      refetch();
    } finally {
      setBusy(null);
    }
  };

  const toggleReveal = () => {
    if (!key) return;
    if (token !== null) {
      setShown(null);
      return;
    }
    void run("reveal", async () => setShown({ keyId: key.id, token: await revealKey(key.id) }));
  };
  const copySk = () => key && void run("copy-sk", async () => void (await copyText(await revealKey(key.id))));
  const copyPrompt = () =>
    key &&
    void run("copy-prompt", async () => {
      const real = await revealKey(key.id);
      await copyText(composePrompt({ base, key, token: real, task }));
    });
  const revoke = () =>
    key &&
    void run("revoke", async () => {
      await revokeKey(key.id);
      setShown(null);
      setAsking(false);
      notify("已撤销当前 Agent SK");
      refetch();
    });

  const head = (
    <header className="cv-xa-head">
      <h1>外置 Agent</h1>
      <p className="cv-muted">把专属提示词交给 Agent，让它接入项目、维护图表或检查服务状态。</p>
      {demo ? (
        <p className="cv-xa-demo" role="note">
          <Info size={15} aria-hidden="true" />
          演示模式下的 SK 仅供预览，无法访问真实服务器。
        </p>
      ) : null}
    </header>
  );

  if (query.isPending) {
    return (
      <div className="cv-xa">
        {head}
        <Skeleton kind="settings" />
      </div>
    );
  }
  if (query.isError && data === undefined) {
    return (
      <div className="cv-xa">
        {head}
        <div className="cv-xa-failed">
          <ErrorLine error={query.error} />
          <button type="button" className="cv-btn" onClick={() => void query.refetch()}>
            <RotateCw size={14} aria-hidden="true" />
            重新加载
          </button>
        </div>
      </div>
    );
  }
  if (data === null) {
    return (
      <div className="cv-xa">
        {head}
        <div className="cv-card cv-xa-missing">
          <p>当前服务端还没有外置 Agent 接口。</p>
          <Link to="/settings" className="cv-xa-link">
            前往设置更新服务端{" "}
          </Link>
        </div>
      </div>
    );
  }

  const now = Date.now();
  const previewToken = token ?? (key ? TOKEN_LATER : TOKEN_NONE);
  const prompt = composePrompt({ base, key, token: previewToken, task });
  const grants = key ? grantsLine(key, credentials) : null;
  const keyName = key ? key.name || key.id : "";

  return (
    <div className="cv-xa">
      {head}
      <div className="cv-xa-grid">
        <div className="cv-xa-side">
          <section className="cv-card cv-xa-panel" aria-labelledby="cv-xa-keys">
            <header className="cv-xa-panel-head">
              <h2 id="cv-xa-keys">
                密钥列表 <span className="cv-num cv-muted">{keys.length}</span>
              </h2>
              <button type="button" className="cv-btn cv-btn-sm" disabled={!!busy} onClick={() => setCreating(true)}>
                <Plus size={14} aria-hidden="true" />
                新建密钥
              </button>
            </header>
            {keys.length === 0 ? (
              <p className="cv-xa-empty">为每个 Agent 单独创建一把密钥，即可在这里切换和管理。</p>
            ) : (
              <ul className="cv-xa-keys" aria-label="密钥列表">
                {keys.map((k) => (
                  <li key={k.id}>
                    <button
                      type="button"
                      className="cv-xa-key"
                      aria-pressed={key?.id === k.id}
                      disabled={!!busy}
                      onClick={() => choose(k)}
                    >
                      <KeyRound size={15} aria-hidden="true" />
                      <span className="cv-xa-key-main">
                        <span className="cv-xa-key-name">{k.name || k.id}</span>
                        <span className="cv-xa-key-meta">
                          {scopeName(k.scope)} · {daysLeft(k.expiresAt, now)} 天后到期
                        </span>
                      </span>
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </section>

          <section className="cv-card cv-xa-panel cv-xa-chosen" aria-label="当前密钥">
            {key ? (
              <>
                <header className="cv-xa-panel-head">
                  <div className="cv-xa-chosen-title">
                    <h2>{keyName}</h2>
                    <span className="cv-pill" data-level={key.scope === "panel" ? "ok" : "warn"}>
                      {scopeName(key.scope)}
                    </span>
                  </div>
                  <button type="button" className="cv-btn cv-btn-sm cv-btn-danger" disabled={!!busy} onClick={() => setAsking(true)}>
                    <Trash2 size={14} aria-hidden="true" />
                    撤销
                  </button>
                </header>
                <label className="cv-field-label" htmlFor="cv-xa-sk">
                  Agent SK
                </label>
                <div className="cv-xa-sk">
                  <input id="cv-xa-sk" className="cv-input cv-mono" readOnly value={token ?? MASK} aria-label="Agent SK" />
                  <button
                    type="button"
                    className="cv-icon-btn"
                    aria-label={token !== null ? "隐藏密钥" : "查看密钥"}
                    title={token !== null ? "隐藏密钥" : "查看密钥"}
                    disabled={!!busy}
                    onClick={toggleReveal}
                  >
                    {token !== null ? <EyeOff size={16} aria-hidden="true" /> : <Eye size={16} aria-hidden="true" />}
                  </button>
                  <button type="button" className="cv-btn" disabled={!!busy} onClick={copySk}>
                    <Copy size={14} aria-hidden="true" />
                    复制 SK
                  </button>
                </div>
                <p className="cv-xa-facts cv-muted">
                  <span>{expiryText(key)} 到期</span>
                  <span>{key.lastUsed ? "最近使用 " + relativeTime(key.lastUsed, now) : "尚未使用"}</span>
                </p>
                {grants ? <p className="cv-xa-grants-line">{grants}</p> : null}
              </>
            ) : (
              <div className="cv-xa-first">
                <KeyRound size={22} aria-hidden="true" />
                <h2>创建第一把 Agent SK</h2>
                <p className="cv-muted">选择面板编辑或服务器运维权限。密钥有效期为 30 天，期间可随时查看、复制或撤销。</p>
                <button type="button" className="cv-btn cv-btn-primary" onClick={() => setCreating(true)}>
                  <Plus size={15} aria-hidden="true" />
                  新建密钥
                </button>
              </div>
            )}
          </section>
        </div>

        <section className="cv-card cv-xa-panel cv-xa-prompt">
          <header className="cv-xa-panel-head">
            <h2 id="cv-xa-prompt">Agent 提示词</h2>
            <button type="button" className="cv-btn cv-btn-sm cv-btn-ghost" onClick={() => setDocsOpen(true)}>
              <BookOpen size={14} aria-hidden="true" />
              接入文档
            </button>
          </header>
          <div className="cv-xa-task">
            <button type="button" className="cv-btn cv-btn-sm" aria-expanded={taskOpen} onClick={() => setTaskOpen((o) => !o)}>
              {taskOpen ? "收起任务" : task.trim() ? "修改任务" : "添加任务"}
            </button>
            {taskOpen ? (
              <label className="cv-xa-task-field">
                <span className="cv-field-label">任务说明</span>
                <textarea
                  className="cv-textarea"
                  placeholder="例如，为主容器添加最近 24 小时的内存曲线。"
                  value={task}
                  onChange={(e) => setTask(e.target.value)}
                />
              </label>
            ) : null}
          </div>
          <Preview text={prompt} />
          <footer className="cv-xa-prompt-foot">
            <span className="cv-muted">{key ? "复制时会带上「" + keyName + "」的 SK。" : "新建密钥后即可复制。"}</span>
            <button type="button" className="cv-btn cv-btn-primary" disabled={!key || !!busy} onClick={copyPrompt}>
              <Copy size={15} aria-hidden="true" />
              复制提示词
            </button>
          </footer>
        </section>
      </div>

      {creating ? (
        <NewKeyDialog
          credentials={credentials}
          onClose={() => setCreating(false)}
          onCreated={(k) => {
            setCreating(false);
            if (k && typeof k.id === "string") choose(k);
            refetch();
          }}
        />
      ) : null}
      {asking && key ? (
        <Dialog
          title="撤销 Agent SK"
          onClose={() => busy !== "revoke" && setAsking(false)}
          dismissible={busy !== "revoke"}
          footer={
            <>
              <button type="button" className="cv-btn" disabled={busy === "revoke"} onClick={() => setAsking(false)}>
                取消
              </button>
              <button type="button" className="cv-btn cv-btn-primary cv-xa-danger" disabled={busy === "revoke"} onClick={revoke}>
                确认撤销
              </button>
            </>
          }
        >
          <p>{"「" + keyName + "」的 SK 将立即失效。其他 Agent 的 SK、已创建的图表和采集器会保留。"}</p>
        </Dialog>
      ) : null}
      {docsOpen ? <DocsDialog docs={documents(base, key?.scope)} demo={demo} scope={key?.scope} onClose={() => setDocsOpen(false)} /> : null}
    </div>
  );
}
