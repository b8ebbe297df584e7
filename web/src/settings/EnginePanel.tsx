import { useEffect, useRef, useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { Bot, Download, LoaderCircle } from "lucide-react";
import { agentStatusQuery } from "../foundation/api/queries";
import { api, invalidate } from "../foundation/api/request";
import { Dialog } from "../foundation/display/dialog";
import { ErrorLine, errorMessage } from "../foundation/display/errorLine";
import { Field } from "../foundation/display/field";
import { notify } from "../foundation/display/notices";
import { Toggle } from "../foundation/display/toggle";
import { Panel, RowsSkeleton } from "./Panel";
import {
  APPROVAL_OPTIONS,
  ENGINE_OPTIONS,
  YOLO_QUESTION,
  approvalHint,
  engineMark,
  installLabel,
  installMark,
  watchStep,
  type AgentStatus,
} from "./engine";

type Settings = { engine?: string; approvalMode?: string } | undefined;

export function EnginePanel({ settings, settingsError }: { settings: Settings; settingsError: unknown }) {
  const [watching, setWatching] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [mirror, setMirror] = useState(true);
  const [askYolo, setAskYolo] = useState(false);
  // Choices being sent show at once instead of snapping back until the refetch.
  const [sent, setSent] = useState<{ engine?: string; approvalMode?: string }>({});
  const status = useQuery(agentStatusQuery(watching));
  const s = status.data as AgentStatus | undefined;
  const handled = useRef(0);

  // Each status that arrives while watching (and no install request runs) decides whether to go on.
  useEffect(() => {
    if (!watching || installing || !s || status.dataUpdatedAt === handled.current) return;
    handled.current = status.dataUpdatedAt;
    const step = watchStep(s);
    if (step.keepWatching) return;
    setWatching(false);
    if (step.notice) notify(step.notice.text, step.notice.kind);
  }, [watching, installing, s, status.dataUpdatedAt]);

  const panel = (children: ReactNode) => (
    <Panel icon={<Bot size={18} />} title="Agent 引擎" description="服务端使用 oh-my-pi 作为编程与运维执行工具">
      {children}
    </Panel>
  );
  if (settingsError && !settings) return panel(<ErrorLine error={settingsError} />);
  if (status.isError && !s) return panel(<ErrorLine error={status.error} />);
  if (!settings || !s) return panel(<RowsSkeleton rows={2} />);

  const send = async (patch: { engine?: string; approvalMode?: string }) => {
    setSent((p) => ({ ...p, ...patch }));
    try {
      await api.patch("/api/settings", patch);
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      await invalidate("settings", "agent-status");
      setSent((p) => {
        const next = { ...p };
        for (const k of Object.keys(patch)) delete next[k as keyof typeof next];
        return next;
      });
    }
  };

  const chooseApproval = (v: string) => {
    if (v === (sent.approvalMode ?? settings.approvalMode)) return;
    if (v === "yolo") setAskYolo(true);
    else void send({ approvalMode: v });
  };

  const install = async () => {
    setInstalling(true);
    try {
      await api.post("/api/agent/install", { mirror });
    } catch (err) {
      notify(errorMessage(err), "error");
      setInstalling(false);
      return;
    }
    try {
      await status.refetch({ throwOnError: true });
    } catch (err) {
      notify(errorMessage(err), "error");
    }
    setWatching(true);
    setInstalling(false);
  };

  const mark = installMark(s);
  const installed = !!s.ompPath;
  const spin = installing || !!s.installing;
  const showLog = !!s.installing || !!s.log;

  return panel(
    <div className="cv-set-form">
      <div className="cv-set-marks">
        <span className="cv-pill" data-level={mark.ok ? "ok" : "warn"}>
          <span className="cv-lamp" data-level={mark.ok ? "ok" : "warn"} aria-hidden="true" />
          {mark.text}
        </span>
        <span className="cv-pill">{engineMark(s)}</span>
        {s.ompVersion ? <span className="cv-set-chip cv-mono">{s.ompVersion}</span> : null}
        {s.ompPath ? <span className="cv-set-path cv-mono">{s.ompPath}</span> : null}
      </div>
      <div className="cv-set-grid">
        <Field label="引擎" hint="自动：装了 oh-my-pi 就用它，否则用内置引擎">
          <select
            className="cv-select"
            value={sent.engine ?? settings.engine ?? "auto"}
            onChange={(e) => void send({ engine: e.target.value })}
          >
            {ENGINE_OPTIONS.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </Field>
        <Field label="命令审批" hint={approvalHint(settings.approvalMode)}>
          <select
            className="cv-select"
            value={sent.approvalMode ?? settings.approvalMode ?? "always-ask"}
            onChange={(e) => chooseApproval(e.target.value)}
          >
            {APPROVAL_OPTIONS.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </Field>
      </div>
      <div className="cv-set-actions">
        <button type="button" className="cv-btn" disabled={spin} onClick={() => void install()}>
          {spin ? <LoaderCircle size={15} className="cv-spin" aria-hidden="true" /> : <Download size={15} aria-hidden="true" />}
          {installLabel(installed)}
        </button>
        <span className="cv-set-switch">
          <Toggle checked={mirror} onChange={setMirror} label="国内镜像" />
          <span>{" 使用国内镜像"}</span>
        </span>
      </div>
      {s.probeError && !s.installing ? <ErrorLine message={s.probeError} /> : null}
      {showLog ? <pre className="cv-set-pre cv-set-log">{s.log ? s.log : "启动中…"}</pre> : null}
      <Dialog
        open={askYolo}
        title="命令审批"
        onClose={() => setAskYolo(false)}
        footer={
          <>
            <button type="button" className="cv-btn" onClick={() => setAskYolo(false)}>
              取消
            </button>
            <button
              type="button"
              className="cv-btn cv-btn-primary"
              onClick={() => {
                setAskYolo(false);
                void send({ approvalMode: "yolo" });
              }}
            >
              允许
            </button>
          </>
        }
      >
        <p>{YOLO_QUESTION}</p>
      </Dialog>
    </div>,
  );
}
