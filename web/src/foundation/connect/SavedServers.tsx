import { lazy, Suspense, useState } from "react";
import { useNavigate } from "react-router";
import { ArrowRight, Pencil, Trash2 } from "lucide-react";
import { enterConnection, removeWithUndo, type Connection } from "../connections/store";
import { notify } from "../display/notices";

// Editing is rare: its form loads when first opened.
const EditServer = lazy(() => import("./EditServer"));

export const UNDO_MS = 8000;

export function SavedServers({ list, onChanged }: { list: Connection[]; onChanged: () => void }) {
  const navigate = useNavigate();
  const [editing, setEditing] = useState<string | null>(null);
  if (list.length === 0) return null;

  const remove = (c: Connection) => {
    const undo = removeWithUndo(c.id);
    if (editing === c.id) setEditing(null);
    onChanged();
    notify("已删除「" + c.name + "」", "info", {
      ms: UNDO_MS,
      action: {
        label: "撤销",
        run: () => {
          undo();
          onChanged();
        },
      },
    });
  };

  return (
    <section className="cv-saved" aria-labelledby="cv-saved-title">
      <h3 id="cv-saved-title" className="cv-saved-title">
        已保存的服务端
      </h3>
      <ul className="cv-saved-list">
        {list.map((c) => (
          <li key={c.id} className="cv-saved-item" data-editing={editing === c.id || undefined}>
            <div className="cv-saved-row">
              <div className="cv-saved-text">
                <div className="cv-saved-name" title={c.name}>
                  {c.name}
                </div>
                <div className="cv-saved-url cv-mono" title={c.url}>
                  {c.url}
                </div>
              </div>
              <button type="button" className="cv-btn cv-btn-sm" onClick={() => enterConnection(c.id, navigate)}>
                进入
                <ArrowRight size={14} aria-hidden="true" />
              </button>
              <button
                type="button"
                className="cv-icon-btn"
                aria-label="编辑"
                title="编辑"
                aria-expanded={editing === c.id}
                onClick={() => setEditing(editing === c.id ? null : c.id)}
              >
                <Pencil size={15} aria-hidden="true" />
              </button>
              <button type="button" className="cv-icon-btn cv-btn-danger" aria-label="删除" title="删除" onClick={() => remove(c)}>
                <Trash2 size={16} aria-hidden="true" />
              </button>
            </div>
            {editing === c.id ? (
              <Suspense fallback={null}>
                <EditServer
                  conn={c}
                  onDone={(saved) => {
                    setEditing(null);
                    if (saved) onChanged();
                  }}
                />
              </Suspense>
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}
