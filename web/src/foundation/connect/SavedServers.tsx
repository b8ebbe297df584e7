import { useNavigate } from "react-router";
import { ArrowRight, Trash2 } from "lucide-react";
import { enterConnection, removeConnection, type Connection } from "../connections/store";

export function SavedServers({ list, onRemoved }: { list: Connection[]; onRemoved: () => void }) {
  const navigate = useNavigate();
  if (list.length === 0) return null;
  return (
    <section className="cv-saved" aria-labelledby="cv-saved-title">
      <h3 id="cv-saved-title" className="cv-saved-title">
        已保存的服务端
      </h3>
      <ul className="cv-saved-list">
        {list.map((c) => (
          <li key={c.id} className="cv-saved-item">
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
              className="cv-icon-btn cv-btn-danger"
              aria-label="删除"
              title="删除"
              onClick={() => {
                removeConnection(c.id);
                onRemoved();
              }}
            >
              <Trash2 size={16} aria-hidden="true" />
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
