import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Bell, FlaskConical, Pencil, Plus, Send, Trash } from "lucide-react";
import { channelsQuery, overviewQuery } from "../../foundation/api/queries";
import { api, invalidate } from "../../foundation/api/request";
import { obj } from "../../foundation/api/shape";
import { Dialog } from "../../foundation/display/dialog";
import { ErrorLine, errorMessage } from "../../foundation/display/errorLine";
import { notify } from "../../foundation/display/notices";
import { Toggle } from "../../foundation/display/toggle";
import { Panel, RowsSkeleton } from "../Panel";
import { ChannelEditor } from "./ChannelEditor";
import { channelMeta, deleteQuestion, testNotice, testQuestion, type Channel, type TestAnswer } from "./kinds";

const seg = encodeURIComponent;

function projectList(overview: unknown): { id: string; name: string }[] {
  const list = (overview as { projects?: unknown } | undefined)?.projects;
  if (!Array.isArray(list)) return [];
  const out: { id: string; name: string }[] = [];
  for (const s of list) {
    const p = (s as { project?: { id?: unknown; name?: unknown } } | null)?.project;
    if (p && typeof p.id === "string") out.push({ id: p.id, name: typeof p.name === "string" ? p.name : p.id });
  }
  return out;
}

type Ask = { kind: "test" | "delete"; channel: Channel };

export function ChannelsPanel() {
  const channels = useQuery(channelsQuery());
  const overview = useQuery(overviewQuery());
  const projects = projectList(overview.data);
  const names = new Map(projects.map((p) => [p.id, p.name]));
  // Undefined: closed; null: a new channel.
  const [editing, setEditing] = useState<Channel | null | undefined>(undefined);
  const [testing, setTesting] = useState<string | null>(null);
  const [ask, setAsk] = useState<Ask | null>(null);
  const [switching, setSwitching] = useState<ReadonlySet<string>>(() => new Set());

  const list: Channel[] = Array.isArray(channels.data) ? channels.data : [];

  const runTest = async (c: Channel, preview: boolean) => {
    setTesting(c.id);
    try {
      const answer = await api.post<TestAnswer>(`/api/channels/${seg(c.id)}/test${preview ? "?preview=1" : ""}`, {}, obj());
      const n = testNotice(answer, c.type);
      notify(n.text, n.kind);
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      setTesting(null);
      void invalidate("channels");
    }
  };

  const toggle = async (c: Channel, enabled: boolean) => {
    setSwitching((s) => new Set(s).add(c.id));
    try {
      await api.patch(`/api/channels/${seg(c.id)}`, { enabled });
      await invalidate("channels");
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      setSwitching((s) => {
        const next = new Set(s);
        next.delete(c.id);
        return next;
      });
    }
  };

  const remove = async (c: Channel) => {
    try {
      await api.delete(`/api/channels/${seg(c.id)}`);
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      void invalidate("channels");
    }
  };

  const confirmAsk = () => {
    if (!ask) return;
    setAsk(null);
    if (ask.kind === "test") void runTest(ask.channel, false);
    else void remove(ask.channel);
  };

  let body;
  if (channels.isPending) body = <RowsSkeleton rows={1} />;
  else if (channels.isError && channels.data === undefined) body = <ErrorLine error={channels.error} />;
  else if (list.length === 0)
    body = <p className="cv-set-text cv-muted">还没有通知渠道。不在电脑旁时，告警、任务失败和需要你授权的链接都会推送到这里。</p>;
  else
    body = (
      <ul className="cv-channel-list" aria-label="通知渠道">
        {list.map((c) => (
          <li key={c.id} className="cv-channel-row">
            <Bell size={18} className="cv-channel-bell" data-on={!!c.enabled} aria-hidden="true" />
            <div className="cv-channel-main">
              <div className="cv-channel-name">{c.name}</div>
              <div className="cv-channel-meta">{channelMeta(c, names)}</div>
              {c.lastError ? <div className="cv-channel-error">{c.lastError}</div> : null}
            </div>
            <div className="cv-channel-buttons">
              <button type="button" className="cv-btn cv-btn-sm" onClick={() => setEditing(c)}>
                <Pencil size={13} aria-hidden="true" />
                {" 编辑"}
              </button>
              {c.type === "script" ? (
                <button type="button" className="cv-btn cv-btn-sm" disabled={testing !== null} onClick={() => void runTest(c, true)}>
                  <FlaskConical size={13} aria-hidden="true" />
                  预演
                </button>
              ) : null}
              <button
                type="button"
                className="cv-btn cv-btn-sm"
                disabled={testing !== null}
                onClick={() => setAsk({ kind: "test", channel: c })}
              >
                <Send size={13} aria-hidden="true" />
                {" 测试"}
              </button>
              <span className="cv-set-switch">
                <Toggle
                  checked={!!c.enabled}
                  label="启用"
                  disabled={switching.has(c.id)}
                  onChange={(v) => void toggle(c, v)}
                />
                <span aria-hidden="true">启用</span>
              </span>
              <button
                type="button"
                className="cv-icon-btn cv-btn-danger"
                aria-label="删除"
                title="删除"
                onClick={() => setAsk({ kind: "delete", channel: c })}
              >
                <Trash size={15} aria-hidden="true" />
              </button>
            </div>
          </li>
        ))}
      </ul>
    );

  return (
    <Panel icon={<Bell size={18} />} title="通知渠道" description="告警、任务失败、授权请求的推送目标">
      {body}
      <div>
        <button type="button" className="cv-btn" onClick={() => setEditing(null)}>
          <Plus size={15} aria-hidden="true" />
          {" 添加渠道"}
        </button>
      </div>
      {editing !== undefined ? (
        <ChannelEditor key={editing?.id ?? "new"} channel={editing} projects={projects} onClose={() => setEditing(undefined)} />
      ) : null}
      <Dialog
        open={ask !== null}
        title={ask?.kind === "delete" ? "删除渠道" : "发送测试通知"}
        onClose={() => setAsk(null)}
        footer={
          <>
            <button type="button" className="cv-btn" onClick={() => setAsk(null)}>
              取消
            </button>
            <button
              type="button"
              className={`cv-btn cv-btn-primary${ask?.kind === "delete" ? " cv-set-danger-fill" : ""}`}
              onClick={confirmAsk}
            >
              {ask?.kind === "delete" ? "删除" : "发送"}
            </button>
          </>
        }
      >
        <p>{ask ? (ask.kind === "delete" ? deleteQuestion(ask.channel) : testQuestion(ask.channel)) : ""}</p>
      </Dialog>
    </Panel>
  );
}
