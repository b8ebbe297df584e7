import { useState } from "react";
import { BookOpen, Bot, Pencil, Save } from "lucide-react";
import { api, invalidate } from "../../foundation/api/request";
import { errorMessage } from "../../foundation/display/errorLine";
import { notify } from "../../foundation/display/notices";
import { relativeTime } from "../../foundation/display/time";
import type { MemorySource, ProjectDetail } from "../types";
import { ActionsPanel } from "../../alerts";
import { MarkdownBody } from "../../agent/MarkdownBody";
import { sourceChipText, stripSourceComments } from "./memory";

function MemoryPanel({ projectId, memory, sources, onAgent }: { projectId: string; memory: string; sources: MemorySource[]; onAgent: () => void }) {
  const [draft, setDraft] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const shown = stripSourceComments(memory);

  const save = async () => {
    if (draft === null || busy) return;
    setBusy(true);
    try {
      // The whole text goes back, source comments included.
      await api.patch("/api/projects/" + encodeURIComponent(projectId), { memory: draft });
      setDraft(null);
      void invalidate("project");
      notify("项目记忆已保存");
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="cv-card cv-pj-memory">
      <header className="cv-ov-panel-head">
        <h2>
          <BookOpen size={16} aria-hidden="true" /> 项目记忆 · 运维手册
        </h2>
        <span className="cv-ov-spacer" />
        {draft === null ? (
          <button type="button" className="cv-btn cv-btn-sm" onClick={() => setDraft(memory)}>
            <Pencil size={14} aria-hidden="true" /> 编辑
          </button>
        ) : null}
      </header>
      {draft !== null ? (
        <div className="cv-pj-memory-edit">
          <textarea
            className="cv-textarea cv-mono cv-pj-memory-text"
            aria-label="项目记忆"
            spellCheck={false}
            value={draft}
            onChange={(e) => setDraft(e.target.value)}
          />
          <div className="cv-pj-memory-buttons">
            <button type="button" className="cv-btn" onClick={() => setDraft(null)} disabled={busy}>
              取消
            </button>
            <button type="button" className="cv-btn cv-btn-primary" onClick={() => void save()} disabled={busy}>
              <Save size={15} aria-hidden="true" /> 保存
            </button>
          </div>
        </div>
      ) : shown.trim() ? (
        <MarkdownBody text={shown} className="cv-md" />
      ) : (
        <div className="cv-pj-memory-empty">
          <p className="cv-muted">
            这里存放项目的部署方式、排障方法与操作规则。Agent 每次进入这个项目都会先读它。最常见的做法：让开发 Agent（如 Codex）把运维约定写进仓库里的 AGENTS.md，然后让这里的 Agent 导入。
          </p>
          <button type="button" className="cv-btn" onClick={onAgent}>
            <Bot size={16} aria-hidden="true" /> 让 Agent 导入项目文档
          </button>
        </div>
      )}
      {sources.length ? (
        <div className="cv-pj-sources">
          {sources.map((s, i) => (
            <span key={i} className="cv-chip cv-mono">
              {sourceChipText(s)} · {relativeTime(s.loadedAt)}
            </span>
          ))}
        </div>
      ) : null}
    </section>
  );
}

export function MemoryTab({ detail, onAgent }: { detail: ProjectDetail; onAgent: () => void }) {
  const project = detail.summary?.project;
  if (!project) return null;
  return (
    <div className="cv-pj-memory-row">
      <MemoryPanel
        key={project.id}
        projectId={project.id}
        memory={project.memory ?? ""}
        sources={Array.isArray(project.memorySources) ? project.memorySources : []}
        onAgent={onAgent}
      />
      <ActionsPanel project={detail} />
    </div>
  );
}
