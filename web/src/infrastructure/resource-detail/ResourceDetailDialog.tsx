import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Activity } from "lucide-react";
import { serversQuery } from "../../foundation/api/queries";
import { invalidate } from "../../foundation/api/request";
import { Dialog } from "../../foundation/display/dialog";
import { errorMessage } from "../../foundation/display/errorLine";
import { notify } from "../../foundation/display/notices";
import { StatusLamp, statusWord } from "../../foundation/display/status";
import { relativeTime } from "../../foundation/display/time";
import { CollectorMonitor } from "../monitoring/CollectorMonitor";
import { cardLabel } from "../map/cards";
import { ORIGIN_PREFIX } from "../map/graph";
import type { CollectorRecord, MapGraph, MapNode, ServerRecord } from "../map/types";
import { monitorResource, patchResource } from "./api";
import { UsagePanel } from "./UsagePanel";
import "./resource-detail.css";

const NO_SERVER_KINDS = new Set(["cdn", "domain", "origin"]);

export type ResourceDetailProps = {
  node: MapNode;
  graph: MapGraph;
  collectors: readonly CollectorRecord[];
  project?: { id: string; name?: string };
  onClose: () => void;
};

/** Lines "label  upstream → dependent" for every map edge that touches the node. */
export function edgeLines(node: MapNode, graph: MapGraph): { label: string; text: string }[] {
  const name = (id: string) => {
    const n = graph.nodes.get(id);
    return n ? n.name || cardLabel(n) : id;
  };
  return graph.edges
    .filter((e) => e.from === node.id || e.to === node.id)
    .map((e) => ({ label: e.label || "依赖", text: name(e.to) + " → " + name(e.from) }));
}

export function ResourceDetailDialog({ node, graph, collectors, project, onClose }: ResourceDetailProps) {
  const mine = collectors.filter((c) => c && c.resourceId === node.id);
  const docker = mine.find((c) => c.type === "docker");
  const watched = docker ?? mine.find((c) => c.type === "server");
  // Origin nodes are drawn by the map; the server knows nothing of them.
  const synthetic = node.id.startsWith(ORIGIN_PREFIX);
  const wide = !!watched || !!project;
  const source = typeof node.meta?.source === "string" ? node.meta.source : "";
  const lines = edgeLines(node, graph);

  return (
    <Dialog title={node.name || cardLabel(node)} wide={wide} onClose={onClose} className="cv-rd">
      <div className="cv-rd-body">
        {project && !synthetic ? <UsagePanel projectId={project.id} resource={node} compact={!!watched} /> : null}
        {watched ? (
          <section className="cv-rd-section">
            <CollectorMonitor collectorId={watched.id} />
          </section>
        ) : null}
        {!NO_SERVER_KINDS.has(node.kind ?? "") && !synthetic ? <ServerChoice node={node} onDone={onClose} /> : null}
        {node.container && node.serverId && project && !docker && !synthetic ? (
          <MonitorButton projectId={project.id} resourceId={node.id} onDone={onClose} />
        ) : null}
        {node.endpoint || node.container || source ? (
          <dl className="cv-rd-facts">
            {node.endpoint ? (
              <>
                <dt>地址</dt>
                <dd className="cv-mono">{node.endpoint}</dd>
              </>
            ) : null}
            {node.container ? (
              <>
                <dt>容器</dt>
                <dd className="cv-mono">{node.container}</dd>
              </>
            ) : null}
            {source ? (
              <>
                <dt>回源</dt>
                <dd className="cv-mono">{source}</dd>
              </>
            ) : null}
          </dl>
        ) : null}
        {lines.length ? (
          <ul className="cv-rd-links">
            {lines.map((l, i) => (
              <li key={i}>
                <span className="cv-rd-link-label">{l.label}</span>
                <span>{l.text}</span>
              </li>
            ))}
          </ul>
        ) : null}
        {mine.length ? (
          <ul className="cv-rd-collectors">
            {mine.map((c) => {
              const status = c.status || c.lastStatus;
              return (
                <li key={c.id}>
                  <div className="cv-rd-collector-head">
                    <StatusLamp status={status} />
                    <span>{c.name || c.id}</span>
                    <span className="cv-muted"> · {relativeTime(c.lastRun)}</span>
                  </div>
                  <div className="cv-rd-collector-msg cv-muted">{c.message || c.lastMessage || statusWord(status)}</div>
                </li>
              );
            })}
          </ul>
        ) : null}
      </div>
    </Dialog>
  );
}

function ServerChoice({ node, onDone }: { node: MapNode; onDone: () => void }) {
  const servers = useQuery(serversQuery());
  const list: ServerRecord[] = Array.isArray(servers.data) ? servers.data : [];
  const current = node.serverId ?? "";
  const [value, setValue] = useState(current);
  const [saving, setSaving] = useState(false);
  const shared = (node.projectIds ?? []).length > 1;
  // The current server stays choosable even before (or without) the list.
  const options = list.some((s) => s.id === current) || !current ? list : [{ id: current, name: current }, ...list];

  const save = async () => {
    setSaving(true);
    try {
      await patchResource(node.id, { serverId: value });
      void invalidate("project", "overview", "servers");
      onDone();
    } catch (err) {
      notify(errorMessage(err), "error");
      setSaving(false);
    }
  };

  return (
    <section className="cv-rd-section cv-rd-server">
      <h3 className="cv-rd-heading">
        所属服务器{shared ? <span className="cv-muted"> · 同步到共享此资源的所有项目</span> : null}
      </h3>
      <div className="cv-rd-server-row">
        <select className="cv-select" aria-label="所属服务器" value={value} onChange={(e) => setValue(e.target.value)}>
          <option value="">未指定</option>
          {options.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name || s.host || s.id}
            </option>
          ))}
        </select>
        <button type="button" className="cv-btn cv-btn-sm" disabled={value === current || saving} onClick={() => void save()}>
          保存
        </button>
      </div>
    </section>
  );
}

function MonitorButton({ projectId, resourceId, onDone }: { projectId: string; resourceId: string; onDone: () => void }) {
  const [busy, setBusy] = useState(false);
  const run = async () => {
    setBusy(true);
    try {
      await monitorResource(projectId, resourceId);
      void invalidate("project", "overview", "servers");
      onDone();
    } catch (err) {
      notify(errorMessage(err), "error");
      setBusy(false);
    }
  };
  return (
    <button type="button" className="cv-btn cv-btn-sm cv-rd-monitor" disabled={busy} onClick={() => void run()}>
      <Activity size={14} aria-hidden="true" /> 采集容器 CPU 和内存
    </button>
  );
}
