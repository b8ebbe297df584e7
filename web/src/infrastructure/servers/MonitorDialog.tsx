import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { LoaderCircle } from "lucide-react";
import { invalidate } from "../../foundation/api/request";
import { overviewQuery } from "../../foundation/api/queries";
import { Dialog } from "../../foundation/display/dialog";
import { errorMessage } from "../../foundation/display/errorLine";
import { Field } from "../../foundation/display/field";
import { notify } from "../../foundation/display/notices";
import { monitorServer } from "../api";
import type { ServerRecord } from "../types";
import { defaultMonitorProject, MONITOR_INTERVALS, monitorIntervalLabel, overviewProjects } from "./rules";

/** Puts the server's health under collection for one project. */
export function MonitorDialog({ server, onClose }: { server: ServerRecord; onClose: () => void }) {
  const overview = useQuery(overviewQuery());
  const projects = overviewProjects(overview.data);
  const [chosen, setChosen] = useState<string | null>(null);
  const [interval, setIntervalValue] = useState(300);
  const [saving, setSaving] = useState(false);
  const projectId = chosen ?? defaultMonitorProject(server, projects.map((p) => p.id));
  const name = server.name || server.host || server.id;
  // A preselected project of the server that the overview does not list still shows.
  const options = projectId && !projects.some((p) => p.id === projectId) ? [{ id: projectId, name: projectId }, ...projects] : projects;

  const add = async () => {
    if (!projectId || saving) return;
    setSaving(true);
    try {
      await monitorServer(server.id, { projectId, interval });
      notify("已添加服务器健康采集");
      void invalidate("servers", "project", "overview");
      onClose();
    } catch (err) {
      notify(errorMessage(err), "error");
      setSaving(false);
    }
  };

  return (
    <Dialog
      title={"监控 " + name}
      onClose={onClose}
      dismissible={!saving}
      footer={
        <>
          <button type="button" className="cv-btn" onClick={onClose} disabled={saving}>
            取消
          </button>
          <button type="button" className="cv-btn cv-btn-primary" onClick={() => void add()} disabled={!projectId || saving}>
            {saving ? <LoaderCircle size={15} className="cv-spin" aria-hidden="true" /> : null}
            添加
          </button>
        </>
      }
    >
      <div className="cv-srv-form">
        <Field label="归属项目">
          <select className="cv-select" value={projectId} onChange={(e) => setChosen(e.target.value)}>
            {projectId ? null : <option value="">—</option>}
            {options.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        </Field>
        <Field label="采集周期" hint="采集 CPU、内存、各分区存储、网络与容器数量">
          <select className="cv-select" value={interval} onChange={(e) => setIntervalValue(Number(e.target.value))}>
            {MONITOR_INTERVALS.map((s) => (
              <option key={s} value={s}>
                {monitorIntervalLabel(s)}
              </option>
            ))}
          </select>
        </Field>
      </div>
    </Dialog>
  );
}
