// The interactive cards the agent puts into the transcript: questions, authorization links and
// credential forms. Answers go through requests of their own, never as chat prompts.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Check, ExternalLink, KeyRound, Link2, Loader2, MessageCircleQuestion, Send } from "lucide-react";
import { copyText } from "../foundation/display/copy";
import { CopyButton } from "../foundation/display/copyButton";
import { errorMessage } from "../foundation/display/errorLine";
import { notify } from "../foundation/display/notices";
import type { ChatApi } from "./api";
import { answerText, answersAtOnce, buildAnswer, checkForm, fieldPlaceholder, hasTextFields, initialValues, safeLink, toggleChoice } from "./cards";
import type { Ask, AuthLink, CredentialForm } from "./types";

type CardProps = { sessionId: string; busy: boolean; api: ChatApi };

const composing = (e: KeyboardEvent) => e.nativeEvent.isComposing || e.keyCode === 229;

export function AskCard({ ask, sessionId, busy, api }: CardProps & { ask: Ask }) {
  const [chosen, setChosen] = useState<Record<string, string[]>>({});
  const [typed, setTyped] = useState<Record<string, string>>({});
  const [sending, setSending] = useState(false);
  const title = ask.title || "需要你确认";
  const questions = ask.questions ?? [];

  if (!ask.answered && !busy) return <p className="cv-chat-expired">确认请求已过期，未执行</p>;

  const submit = async (answer: Record<string, string[]>) => {
    if (sending) return;
    setSending(true);
    try {
      await api.answer(sessionId, ask.requestId, answer);
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      setSending(false);
    }
  };
  const atOnce = answersAtOnce(ask);
  const onOption = (qid: string, label: string, multi: boolean) => {
    if (atOnce) {
      void submit(buildAnswer(ask, { [qid]: [label] }, {}));
      return;
    }
    setChosen((c) => ({ ...c, [qid]: toggleChoice(c[qid] ?? [], label, multi) }));
  };
  const confirm = () => void submit(buildAnswer(ask, chosen, typed));

  return (
    <div className="cv-chat-card" data-card="ask">
      <div className="cv-chat-card-title">
        <MessageCircleQuestion size={16} aria-hidden="true" />
        <span>{title}</span>
      </div>
      {questions.map((q) => {
        const picked = chosen[q.id] ?? [];
        return (
          <div key={q.id} className="cv-chat-question">
            {q.question && q.question !== title ? <p className="cv-chat-question-text">{q.question}</p> : null}
            {!ask.answered && (q.options ?? []).length ? (
              <div className="cv-chat-options" role={q.multi ? "group" : "radiogroup"} aria-label={q.question || title}>
                {(q.options ?? []).map((o) => {
                  const on = picked.includes(o.label);
                  return (
                    <button
                      key={o.label}
                      type="button"
                      className="cv-chat-option"
                      role={q.multi ? "checkbox" : "radio"}
                      aria-checked={on}
                      data-kind={q.multi ? "multi" : "single"}
                      disabled={sending}
                      onClick={() => onOption(q.id, o.label, !!q.multi)}
                    >
                      <span className="cv-chat-option-mark" aria-hidden="true">
                        {on ? <Check size={12} /> : null}
                      </span>
                      <span className="cv-chat-option-text">
                        <span className="cv-chat-option-label">{o.label}</span>
                        {o.description ? <span className="cv-chat-option-desc">{o.description}</span> : null}
                      </span>
                    </button>
                  );
                })}
              </div>
            ) : null}
            {!ask.answered && hasTextFields(ask) ? (
              <input
                className="cv-input cv-chat-answer-field"
                placeholder={fieldPlaceholder(q)}
                aria-label={q.question || title}
                value={typed[q.id] ?? ""}
                disabled={sending}
                onChange={(e) => setTyped((t) => ({ ...t, [q.id]: e.target.value }))}
                onKeyDown={(e) => {
                  if (e.key === "Enter" && !composing(e)) {
                    e.preventDefault();
                    confirm();
                  }
                }}
              />
            ) : null}
          </div>
        );
      })}
      {ask.answered ? (
        <p className="cv-chat-answered">
          <Check size={14} aria-hidden="true" /> 已回答：{answerText(ask.answer)}
        </p>
      ) : atOnce ? null : (
        <div className="cv-chat-card-actions">
          <button type="button" className="cv-btn cv-btn-primary cv-btn-sm" disabled={sending} onClick={confirm}>
            {sending ? <Loader2 size={14} className="cv-spin" aria-hidden="true" /> : <Check size={14} aria-hidden="true" />} 确认
          </button>
        </div>
      )}
    </div>
  );
}

const RELAY_EXAMPLE = "http://localhost:8976/oauth/callback?code=…";

export function LinkCard({ link, sessionId, api }: Omit<CardProps, "busy"> & { link: AuthLink }) {
  const [pasted, setPasted] = useState("");
  const [relaying, setRelaying] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  const href = safeLink(link.url);

  const relay = async () => {
    if (!pasted.trim() || relaying) return;
    setRelaying(true);
    try {
      const answer = await api.relay(sessionId, pasted.trim());
      setResult(typeof answer?.result === "string" ? answer.result : "");
      notify("回调已在服务器本机转发");
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      setRelaying(false);
    }
  };

  return (
    <div className="cv-chat-card" data-card="link">
      <div className="cv-chat-card-title">
        <Link2 size={16} aria-hidden="true" />
        <span>{link.title}</span>
      </div>
      {link.instructions ? <p className="cv-chat-card-text">{link.instructions}</p> : null}
      {link.userCode ? (
        <div className="cv-chat-usercode">
          <span className="cv-chat-usercode-label">设备码</span>
          <code className="cv-chat-usercode-value">{link.userCode}</code>
          <CopyButton value={link.userCode} label="复制设备码" />
        </div>
      ) : null}
      <div className="cv-chat-card-actions">
        {href ? (
          <a className="cv-btn cv-btn-primary cv-btn-sm" href={href} target="_blank" rel="noopener noreferrer">
            <ExternalLink size={14} aria-hidden="true" /> 打开授权页面
          </a>
        ) : null}
        <button type="button" className="cv-btn cv-btn-sm" onClick={() => void copyText(link.url)}>
          <Link2 size={14} aria-hidden="true" /> 复制链接
        </button>
      </div>
      {link.relay ? (
        <div className="cv-chat-relay">
          <p className="cv-chat-card-text">
            授权后浏览器跳到 <code>localhost</code> 打不开？把地址栏里的完整地址粘贴到这里，由服务器本机代为完成回调：
          </p>
          <div className="cv-chat-relay-row">
            <input
              className="cv-input cv-mono"
              placeholder={RELAY_EXAMPLE}
              aria-label="回调地址"
              value={pasted}
              onChange={(e) => setPasted(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !composing(e)) void relay();
              }}
            />
            <button type="button" className="cv-btn cv-btn-sm" disabled={!pasted.trim() || relaying} onClick={() => void relay()}>
              {relaying ? <Loader2 size={14} className="cv-spin" aria-hidden="true" /> : <Send size={14} aria-hidden="true" />}
              转发
            </button>
          </div>
          {result !== null ? <pre className="cv-chat-relay-result">{result}</pre> : null}
        </div>
      ) : null}
    </div>
  );
}

export function FormCard({ form, sessionId, busy, api }: CardProps & { form: CredentialForm }) {
  // The typed values live only here: never in page storage, the query cache or the transcript.
  const [values, setValues] = useState<Record<string, string>>(() => initialValues(form));
  const [posting, setPosting] = useState(false);
  const [held, setHeld] = useState(false);
  const sentWith = useRef<{ summary?: string; submitted?: boolean } | null>(null);
  const latest = useRef(form);
  latest.current = form;

  // After a successful post the button waits for the server's verdict on the item.
  useEffect(() => {
    const s = sentWith.current;
    if (s && (s.summary !== form.summary || !!form.submitted !== !!s.submitted)) {
      sentWith.current = null;
      setHeld(false);
    }
  }, [form.summary, form.submitted]);

  if (form.submitted) {
    return (
      <div className="cv-chat-card" data-card="form">
        <p className="cv-chat-answered">
          <Check size={14} aria-hidden="true" /> {form.summary}
        </p>
      </div>
    );
  }
  if (!busy) return <p className="cv-chat-expired">表单已过期</p>;

  const submit = async () => {
    if (posting || held) return;
    const refusal = checkForm(form, values);
    if (refusal) {
      notify(refusal, "error");
      return;
    }
    setPosting(true);
    const before = { summary: form.summary, submitted: form.submitted };
    try {
      await api.submitForm(sessionId, form.requestId, { ...values });
      const now = latest.current;
      // The server's verdict may already be here; otherwise wait for it.
      if (now.summary === before.summary && !!now.submitted === !!before.submitted) {
        sentWith.current = before;
        setHeld(true);
      }
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      setPosting(false);
    }
  };

  return (
    <form
      className="cv-chat-card"
      data-card="form"
      autoComplete="off"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <div className="cv-chat-card-title">
        <KeyRound size={16} aria-hidden="true" />
        <span>{form.title}</span>
      </div>
      <p className="cv-chat-card-text cv-muted">凭据直接发送到你的 Corvane 服务端保存，不会进入模型上下文。</p>
      <div className="cv-chat-form-grid">
        {(form.fields ?? []).map((f) => {
          const wide = f.type === "textarea" || f.name === "host";
          const common = {
            id: `cv-form-${form.requestId}-${f.name}`,
            name: f.name,
            placeholder: f.placeholder,
            value: values[f.name] ?? "",
            required: !!f.required,
            onChange: (e: { target: { value: string } }) => setValues((v) => ({ ...v, [f.name]: e.target.value })),
          };
          return (
            <label key={f.name} className={`cv-field${wide ? " cv-chat-form-wide" : ""}`} htmlFor={common.id}>
              <span className="cv-field-label">
                {f.label || f.name}
                {f.required ? <span className="cv-chat-required"> *</span> : null}
              </span>
              {f.type === "textarea" ? (
                <textarea {...common} className="cv-textarea cv-mono cv-chat-form-textarea" autoComplete="off" spellCheck={false} />
              ) : f.type === "password" ? (
                <input {...common} className="cv-input" type="password" autoComplete="new-password" data-lpignore="true" />
              ) : f.type === "number" ? (
                <input {...common} className="cv-input" type="number" inputMode="numeric" autoComplete="off" />
              ) : (
                <input {...common} className="cv-input" type="text" autoComplete="off" spellCheck={false} />
              )}
            </label>
          );
        })}
      </div>
      {form.summary ? <p className="cv-chat-form-error" role="alert">{form.summary}</p> : null}
      <div className="cv-chat-card-actions">
        <button type="submit" className="cv-btn cv-btn-primary cv-btn-sm" disabled={posting || held}>
          {posting ? <Loader2 size={14} className="cv-spin" aria-hidden="true" /> : <KeyRound size={14} aria-hidden="true" />} 连接并接入
        </button>
      </div>
    </form>
  );
}
