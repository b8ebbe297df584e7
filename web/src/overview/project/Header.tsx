import { lazy, Suspense, useState } from "react";
import { Link, useNavigate } from "react-router";
import { ArrowLeft, Bot, ChartLine, ListOrdered, MoreHorizontal, Pencil, Trash2 } from "lucide-react";
import { api, invalidate } from "../../foundation/api/request";
import { Dialog } from "../../foundation/display/dialog";
import { errorMessage } from "../../foundation/display/errorLine";
import { Field } from "../../foundation/display/field";
import { notify } from "../../foundation/display/notices";
import { StatusLamp, StatusPill } from "../../foundation/display/status";
import type { ProjectRecord } from "../types";
import { LiveIndicator } from "../../infrastructure/live/LiveIndicator";
import { useMenu } from "../../foundation/display/menu";

const ViewEditor = lazy(() => import("../../widgets/editors/ViewEditor"));
const RankingEditor = lazy(() => import("../../widgets/editors/RankingEditor"));

const projectApi = (id: string) => "/api/projects/" + encodeURIComponent(id);

function RenameDialog({ project, onClose }: { project: ProjectRecord; onClose: () => void }) {
  const [name, setName] = useState(project.name ?? "");
  const [description, setDescription] = useState(project.description ?? "");
  const [busy, setBusy] = useState(false);
  const save = async () => {
    if (busy) return;
    setBusy(true);
    try {
      await api.patch(projectApi(project.id), { name, description });
    } catch (err) {
      notify(errorMessage(err), "error");
    }
    onClose();
    void invalidate("project", "overview");
  };
  return (
    <Dialog
      title="编辑项目"
      onClose={onClose}
      dismissible={!busy}
      footer={
        <>
          <button type="button" className="cv-btn" onClick={onClose} disabled={busy}>
            取消
          </button>
          <button type="button" className="cv-btn cv-btn-primary" onClick={() => void save()} disabled={busy}>
            保存
          </button>
        </>
      }
    >
      <form
        className="cv-np-form"
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <Field label="项目名">
          <input className="cv-input" value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        <Field label="说明">
          <input className="cv-input" value={description} onChange={(e) => setDescription(e.target.value)} />
        </Field>
        <button type="submit" hidden tabIndex={-1} />
      </form>
    </Dialog>
  );
}

export const deleteQuestion = (name: string) => `删除项目「${name}」及其采集器、面板和指标？共享资源会保留。`;

function DeleteDialog({ project, onClose }: { project: ProjectRecord; onClose: () => void }) {
  const navigate = useNavigate();
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    if (busy) return;
    setBusy(true);
    try {
      await api.delete(projectApi(project.id));
    } catch (err) {
      notify(errorMessage(err), "error");
    }
    void invalidate("overview");
    navigate("/");
  };
  return (
    <Dialog
      title="删除项目"
      onClose={onClose}
      dismissible={!busy}
      footer={
        <>
          <button type="button" className="cv-btn" onClick={onClose} disabled={busy}>
            取消
          </button>
          <button type="button" className="cv-btn cv-btn-primary cv-btn-danger-solid" onClick={() => void confirm()} disabled={busy}>
            删除
          </button>
        </>
      }
    >
      <p>{deleteQuestion(project.name ?? "")}</p>
    </Dialog>
  );
}

type Open = null | "rename" | "delete" | "chart" | "ranking";

function ProjectMenu({ onPick }: { onPick: (o: Exclude<Open, null>) => void }) {
  const { open, setOpen, box } = useMenu();
  const pick = (o: Exclude<Open, null>) => {
    setOpen(false);
    onPick(o);
  };
  return (
    <div className="cv-menu-box" ref={box} onMouseLeave={() => setOpen(false)}>
      <button type="button" className="cv-btn cv-icon-only" aria-label="更多" title="更多" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen((v) => !v)}>
        <MoreHorizontal size={18} aria-hidden="true" />
      </button>
      {open ? (
        <div className="cv-menu" role="menu">
          <button type="button" role="menuitem" onClick={() => pick("chart")}>
            <ChartLine size={15} aria-hidden="true" /> 添加图表组件
          </button>
          <button type="button" role="menuitem" onClick={() => pick("ranking")}>
            <ListOrdered size={15} aria-hidden="true" /> 添加排行列表
          </button>
          <button type="button" role="menuitem" onClick={() => pick("rename")}>
            <Pencil size={15} aria-hidden="true" /> 编辑名称
          </button>
          <button type="button" role="menuitem" className="cv-menu-danger" onClick={() => pick("delete")}>
            <Trash2 size={15} aria-hidden="true" /> 删除项目
          </button>
        </div>
      ) : null}
    </div>
  );
}

export function ProjectHeader({
  project,
  status,
  range,
  onAgent,
}: {
  project: ProjectRecord;
  status: string | undefined;
  range: string;
  onAgent: () => void;
}) {
  const [open, setOpen] = useState<Open>(null);
  const close = () => setOpen(null);
  return (
    <header className="cv-pj-head">
      <div className="cv-pj-head-top">
        <LiveIndicator key={project.id} scope="project" id={project.id} range={range} />
        <Link to="/" className="cv-pj-back">
          <ArrowLeft size={14} aria-hidden="true" /> 总控台
        </Link>
      </div>
      <div className="cv-pj-title-row">
        <div className="cv-pj-title">
          <StatusLamp status={status} large />
          <h1>{project.name}</h1>
          <StatusPill status={status} />
        </div>
        <div className="cv-pj-actions">
          <button type="button" className="cv-btn" aria-label="项目 Agent" onClick={onAgent}>
            <Bot size={16} aria-hidden="true" /> 项目 Agent
          </button>
          <ProjectMenu onPick={setOpen} />
        </div>
      </div>
      {project.description || project.tags?.length ? (
        <div className="cv-pj-desc">
          {project.description ? <span>{project.description}</span> : null}
          {(project.tags ?? []).map((t) => (
            <span key={t} className="cv-chip">
              {t}
            </span>
          ))}
        </div>
      ) : null}
      {open === "rename" ? <RenameDialog project={project} onClose={close} /> : null}
      {open === "delete" ? <DeleteDialog project={project} onClose={close} /> : null}
      <Suspense fallback={null}>
        {open === "chart" ? <ViewEditor board={project.id} onClose={close} /> : null}
        {open === "ranking" ? <RankingEditor projectId={project.id} range={range} onClose={close} /> : null}
      </Suspense>
    </header>
  );
}
