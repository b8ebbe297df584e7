import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Copy } from "lucide-react";
import { serversQuery } from "../foundation/api/queries";
import { copyText } from "../foundation/display/copy";
import { Dialog } from "../foundation/display/dialog";
import { Field } from "../foundation/display/field";
import { statusWord } from "../foundation/display/status";
import {
  TICKET_STATUSES,
  bindBody,
  faultTime,
  formOf,
  hasCredentials,
  releaseAfter,
  releaseLabel,
  unbindText,
  type LinkForm,
  type Release,
  type RepoLink,
  type Ticket,
} from "./model";
import { TicketPill } from "./parts";

export type Named = { id: string; name?: string };
type Save = (body: Record<string, unknown>) => Promise<boolean>;

const named = (v: unknown): Named[] =>
  Array.isArray(v) ? v.filter((x): x is Named => !!x && typeof x === "object" && typeof (x as Named).id === "string") : [];

export function RepoDialog({
  editing,
  resources,
  saving,
  onSave,
  onClose,
}: {
  editing: RepoLink | null;
  resources: Named[];
  saving: boolean;
  onSave: Save;
  onClose: () => void;
}) {
  const [form, setForm] = useState<LinkForm>(() => formOf(editing));
  const [unbinding, setUnbinding] = useState(false);
  const servers = named(useQuery(serversQuery()).data);
  const set = <K extends keyof LinkForm>(k: K, v: LinkForm[K]) => setForm((f) => ({ ...f, [k]: v }));
  const close = () => {
    if (!saving) onClose();
  };

  if (unbinding && editing) {
    const name = editing.name || editing.id;
    return (
      <Dialog
        title="解除仓库关联"
        onClose={close}
        dismissible={!saving}
        footer={
          <>
            <button type="button" className="cv-btn" disabled={saving} onClick={close}>
              关闭
            </button>
            <button
              type="button"
              className="cv-btn cv-btn-primary cv-dl-danger"
              disabled={saving}
              onClick={() => void onSave({ op: "unbind", id: editing.id })}
            >
              确认解除
            </button>
          </>
        }
      >
        <p className="cv-dl-confirm">{unbindText(name)}</p>
      </Dialog>
    );
  }

  const secret = hasCredentials(form.url);
  const canSave = !!form.name.trim() && !secret && !saving;
  const submit = () => {
    if (canSave) void onSave(bindBody(form, editing));
  };
  // Servers that are gone from the list stay selectable so an edit does not drop them silently.
  const serverChoices = form.serverId && !servers.some((s) => s.id === form.serverId) ? [...servers, { id: form.serverId }] : servers;
  const resourceChoices =
    form.resourceId && !resources.some((r) => r.id === form.resourceId) ? [...resources, { id: form.resourceId }] : resources;

  return (
    <Dialog
      title={editing ? "编辑仓库关联" : "关联 Git 仓库"}
      onClose={close}
      dismissible={!saving}
      className="cv-dl-form-dialog"
      footer={
        <>
          {editing ? (
            <button type="button" className="cv-btn cv-btn-ghost cv-btn-danger cv-dl-unbind" disabled={saving} onClick={() => setUnbinding(true)}>
              解除关联
            </button>
          ) : null}
          <button type="button" className="cv-btn" disabled={saving} onClick={close}>
            关闭
          </button>
          <button type="submit" form="cv-dl-form" className="cv-btn cv-btn-primary" disabled={!canSave}>
            保存关联
          </button>
        </>
      }
    >
      <form
        id="cv-dl-form"
        className="cv-dl-form"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <Field label="服务名称">
          <input className="cv-input" required placeholder="如 主服务 API" value={form.name} onChange={(e) => set("name", e.target.value)} />
        </Field>
        <Field label="项目资源">
          <select className="cv-select" value={form.resourceId} onChange={(e) => set("resourceId", e.target.value)}>
            <option value="">暂不关联</option>
            {resourceChoices.map((r) => (
              <option key={r.id} value={r.id}>
                {r.name || r.id}
              </option>
            ))}
          </select>
        </Field>
        <Field
          label="Git 仓库地址"
          hint="请勿包含凭据。仓库地址与服务器目录至少填一项。"
          error={secret ? "地址里含有凭据，请去掉用户名和密码后再保存。" : undefined}
        >
          <input
            className="cv-input cv-mono"
            placeholder="https://github.com/team/api.git"
            spellCheck={false}
            value={form.url}
            onChange={(e) => set("url", e.target.value)}
          />
        </Field>
        <Field label="关联分支">
          <input className="cv-input" placeholder="可选，如 main" value={form.branch} onChange={(e) => set("branch", e.target.value)} />
        </Field>
        <Field label="源码所在服务器">
          <select className="cv-select" value={form.serverId} onChange={(e) => set("serverId", e.target.value)}>
            <option value="">仅关联远端地址</option>
            {serverChoices.map((s) => (
              <option key={s.id} value={s.id}>
                {s.name || s.id}
              </option>
            ))}
          </select>
        </Field>
        <Field label="已有 Git 仓库根目录" hint="Agent 只读已提交的版本。">
          <input
            className="cv-input cv-mono"
            placeholder="/srv/api"
            spellCheck={false}
            value={form.directory}
            onChange={(e) => set("directory", e.target.value)}
          />
        </Field>
        <label className="cv-dl-check">
          <input type="checkbox" checked={form.watch} onChange={(e) => set("watch", e.target.checked)} /> 每 5 分钟检查目录 HEAD 变化
        </label>
      </form>
    </Dialog>
  );
}

type AlertRef = { id: string; status?: string };

export function TicketDialog({
  ticket,
  releases,
  alerts,
  saving,
  onSave,
  onClose,
}: {
  ticket: Ticket | undefined;
  releases: Release[];
  alerts: AlertRef[];
  saving: boolean;
  onSave: Save;
  onClose: () => void;
}) {
  const [status, setStatus] = useState(ticket?.status || "open");
  const [resolution, setResolution] = useState(ticket?.resolution ?? "");
  const close = () => {
    if (!saving) onClose();
  };
  const footer = (
    <>
      <button type="button" className="cv-btn" disabled={saving} onClick={close}>
        关闭
      </button>
      <button
        type="button"
        className="cv-btn cv-btn-primary"
        disabled={!ticket || saving}
        onClick={() => ticket && void onSave({ op: "update", id: ticket.id, ticket: { status, resolution } })}
      >
        保存进度
      </button>
    </>
  );

  if (!ticket) {
    return (
      <Dialog title="工单详情" wide onClose={close} dismissible={!saving} footer={footer}>
        <p className="cv-dl-missing">未找到这个工单。</p>
      </Dialog>
    );
  }

  const before = ticket.deploymentId ? releases.find((r) => r.id === ticket.deploymentId) : undefined;
  const after = releaseAfter(releases, ticket);
  const alert = ticket.alertId ? alerts.find((a) => a.id === ticket.alertId) : undefined;

  return (
    <Dialog title="工单详情" wide onClose={close} dismissible={!saving} footer={footer} className="cv-dl-ticket-dialog">
      <div className="cv-dl-ticket-head">
        <h3>{ticket.title || ticket.id}</h3>
        <TicketPill status={ticket.status} />
        <button type="button" className="cv-btn cv-btn-sm" disabled={!ticket.prompt} onClick={() => void copyText(ticket.prompt ?? "")}>
          <Copy size={14} aria-hidden="true" />
          复制给 Codex
        </button>
      </div>
      <p className="cv-dl-ticket-meta cv-num">
        {ticket.id} · {faultTime(ticket.at)}
        {before ? " · " + releaseLabel(before) : ""}
      </p>
      <pre className="cv-dl-prompt" tabIndex={0} aria-label="交接提示词">
        {ticket.prompt ?? ""}
      </pre>
      {alert || after ? (
        <p className="cv-dl-ticket-links">
          {alert ? <span>关联告警 · {statusWord(alert.status)}</span> : null}
          {after ? <span>故障后发布 · {releaseLabel(after)}</span> : null}
        </p>
      ) : null}
      <div className="cv-dl-ticket-form">
        <Field label="处理状态">
          <select className="cv-select" value={status} disabled={saving} onChange={(e) => setStatus(e.target.value)}>
            {TICKET_STATUSES.map((s) => (
              <option key={s.value} value={s.value}>
                {s.label}
              </option>
            ))}
          </select>
        </Field>
        <Field label="进度与验证结果">
          <textarea
            className="cv-textarea"
            placeholder="修复版本、回归测试和上线验证结果，结单时必填"
            value={resolution}
            disabled={saving}
            onChange={(e) => setResolution(e.target.value)}
          />
        </Field>
      </div>
    </Dialog>
  );
}
