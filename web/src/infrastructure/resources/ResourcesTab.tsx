import { Trash2 } from "lucide-react";
import { invalidate } from "../../foundation/api/request";
import { useConfirm } from "../../foundation/display/dialog";
import { errorMessage } from "../../foundation/display/errorLine";
import { kindName, providerName } from "../../foundation/display/labels";
import { notify } from "../../foundation/display/notices";
import { deleteResource } from "../api";
import type { ProjectDetailLike, ResourceRecord } from "../types";
import { KindIcon } from "./KindIcon";
import { ArchitectureMap, type ArchitectureMapProps } from "../map";
import { addressText, notesText, removeResourceText, serverNames, sharedPill } from "./rules";

/** The project's resources: the architecture, then the table with a remove button per row. */
export function ProjectResourcesTab({ project }: { project: ProjectDetailLike }) {
  const resources = Array.isArray(project.summary?.resources) ? project.summary!.resources! : [];
  const names = serverNames(project.servers);
  const samples = Array.isArray(project.collectors) ? project.collectors : [];
  const confirm = useConfirm();

  const remove = async (r: ResourceRecord) => {
    if (!(await confirm.ask({ title: "移除资源", question: removeResourceText(r.name ?? r.id), action: "移除" }))) return;
    try {
      await deleteResource(r.id);
      void invalidate("project", "overview");
    } catch (err) {
      notify(errorMessage(err), "error");
    }
  };

  return (
    <div className="cv-rt">
      <section className="cv-card cv-inf-panel">
        <h2 className="cv-inf-panel-title">项目架构</h2>
        <ArchitectureMap
          mode="project"
          resources={resources}
          collectors={samples}
          board={(project as { board?: ArchitectureMapProps["board"] }).board}
          servers={project.servers as ArchitectureMapProps["servers"]}
          projectId={project.summary?.project?.id}
          projectName={project.summary?.project?.name}
        />
      </section>
      {resources.length > 0 ? (
        <section className="cv-card cv-rt-table-wrap">
          <table className="cv-rt-table">
            <thead>
              <tr>
                <th>角色</th>
                <th>名称</th>
                <th>厂商</th>
                <th>地址 / 位置</th>
                <th className="cv-rt-notes">备注</th>
                <th>
                  <span className="cv-visually-hidden">操作</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {resources.map((r) => {
                const shared = sharedPill(r);
                return (
                  <tr key={r.id} data-resource={r.id}>
                    <td className="cv-rt-kind">
                      <KindIcon kind={r.kind} />
                      {kindName(r.kind)}
                    </td>
                    <td className="cv-rt-name">{r.name}</td>
                    <td>{providerName(r.provider)}</td>
                    <td className="cv-rt-addr">
                      <span className="cv-mono">{addressText(r, r.serverId ? names.get(r.serverId) : undefined)}</span>
                      {shared ? <span className="cv-inf-chip cv-rt-shared">{shared}</span> : null}
                    </td>
                    <td className="cv-rt-notes cv-muted">{notesText(r)}</td>
                    <td className="cv-rt-actions">
                      <button
                        type="button"
                        className="cv-icon-btn"
                        aria-label="移除资源"
                        title="移除资源"
                        onClick={() => void remove(r)}
                      >
                        <Trash2 size={16} aria-hidden="true" />
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </section>
      ) : null}
      {confirm.dialog}
    </div>
  );
}
