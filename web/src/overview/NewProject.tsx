import { useEffect, useRef, useState } from "react";
import { Link, useNavigate } from "react-router";
import { Bot, Plus } from "lucide-react";
import { api, invalidate } from "../foundation/api/request";
import { obj, text } from "../foundation/api/shape";
import { Dialog } from "../foundation/display/dialog";
import { errorMessage } from "../foundation/display/errorLine";
import { Field } from "../foundation/display/field";
import { notify } from "../foundation/display/notices";

export function NewProjectDialog({ onClose }: { onClose: () => void }) {
  const navigate = useNavigate();
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [busy, setBusy] = useState(false);
  const blank = name.trim() === "";
  const nameRef = useRef<HTMLInputElement>(null);
  // The dialog focuses its own box when it opens; the name field takes over right after.
  useEffect(() => {
    const t = setTimeout(() => nameRef.current?.focus(), 0);
    return () => clearTimeout(t);
  }, []);

  const submit = async () => {
    if (blank || busy) return;
    setBusy(true);
    try {
      // The name goes as typed; only the check for blank trims it.
      const created = await api.post<{ id?: string }>("/api/projects", { name, description }, obj({ id: text }));
      void invalidate("overview");
      onClose();
      if (created?.id) navigate("/projects/" + encodeURIComponent(created.id));
    } catch (err) {
      notify(errorMessage(err), "error");
      setBusy(false);
    }
  };

  return (
    <Dialog
      title="新建项目"
      onClose={onClose}
      dismissible={!busy}
      footer={
        <>
          <button type="button" className="cv-btn" onClick={onClose} disabled={busy}>
            取消
          </button>
          <button type="button" className="cv-btn cv-btn-primary" onClick={() => void submit()} disabled={blank || busy}>
            创建
          </button>
        </>
      }
    >
      <form
        className="cv-np-form"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <Field label="项目名">
          <input ref={nameRef} className="cv-input" placeholder="例如 灵犀写作" value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        <Field label="一句话说明（可选）">
          <input className="cv-input" value={description} onChange={(e) => setDescription(e.target.value)} />
        </Field>
        <p className="cv-np-note">
          创建后进入项目，在项目 Agent 中描述资源分布（前端、后端、服务器、CDN），它会帮你关联资源并配置采集与面板。也可以直接在全局 Agent 里一句话完成。
        </p>
        {/* Enter in either field submits. */}
        <button type="submit" hidden tabIndex={-1} />
      </form>
    </Dialog>
  );
}

/** Full form (projects list): "Agent 接入" and "新建项目"; compact form (top bar): the button alone. */
export function NewProjectControls({ compact = false }: { compact?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <div className={compact ? "cv-np cv-np-compact" : "cv-np"}>
      {compact ? null : (
        <Link to="/agent" className="cv-btn">
          <Bot size={16} aria-hidden="true" />
          Agent 接入
        </Link>
      )}
      <button type="button" className="cv-btn cv-btn-primary" aria-label={compact ? "新建项目" : undefined} onClick={() => setOpen(true)}>
        <Plus size={16} aria-hidden="true" />
        <span className="cv-np-text cv-newproject-label">新建项目</span>
      </button>
      {open ? <NewProjectDialog onClose={() => setOpen(false)} /> : null}
    </div>
  );
}

export function NewProjectButton() {
  return <NewProjectControls compact />;
}
