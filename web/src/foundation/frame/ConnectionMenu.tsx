import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import { useNavigate } from "react-router";
import { Check, Settings2 } from "lucide-react";
import "./quick.css";
import { DEMO_CONNECTION, enterConnection, listConnections, type Connection } from "../connections/store";

/** The menu under the connection indicator: every saved server, the demo, and the way to manage them. */
export default function ConnectionMenu({
  activeId,
  anchor,
  onClose,
}: {
  activeId: string;
  anchor: RefObject<HTMLElement | null>;
  onClose: (refocus: boolean) => void;
}) {
  const navigate = useNavigate();
  const [entries] = useState<Connection[]>(() => [...listConnections(), DEMO_CONNECTION]);
  const menu = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const items = menu.current?.querySelectorAll<HTMLElement>("[role^=menuitem]");
    const current = menu.current?.querySelector<HTMLElement>("[aria-checked=true]");
    (current ?? items?.[0])?.focus();
    const outside = (e: PointerEvent) => {
      const t = e.target as Node;
      if (!menu.current?.contains(t) && !anchor.current?.contains(t)) close.current(false);
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [anchor]);

  const choose = (id: string) => {
    onClose(false);
    if (id !== activeId) enterConnection(id, navigate);
  };

  const keys = (e: KeyboardEvent) => {
    const items = Array.from(menu.current?.querySelectorAll<HTMLElement>("[role^=menuitem]") ?? []);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const step = { ArrowDown: 1, ArrowUp: -1 }[e.key];
    if (step) {
      e.preventDefault();
      items[(at + step + items.length) % items.length]?.focus();
    } else if (e.key === "Home" || e.key === "End") {
      e.preventDefault();
      items[e.key === "Home" ? 0 : items.length - 1]?.focus();
    } else if (e.key === "Escape") {
      e.preventDefault();
      onClose(true);
    } else if (e.key === "Tab") {
      onClose(false);
    }
  };

  return (
    <div ref={menu} className="cv-conn-menu" role="menu" aria-label="切换连接" onKeyDown={keys}>
      {entries.map((c) => {
        const active = c.id === activeId;
        return (
          <button key={c.id} type="button" role="menuitemradio" aria-checked={active} className="cv-conn-item" onClick={() => choose(c.id)}>
            <span className="cv-conn-check" aria-hidden="true">
              {active ? <Check size={15} /> : null}
            </span>
            <span className="cv-conn-item-text">
              <span className="cv-conn-item-name">{c.name || c.url}</span>
              {c.kind === "demo" ? null : <span className="cv-conn-item-url cv-mono">{c.url}</span>}
            </span>
          </button>
        );
      })}
      <div className="cv-conn-sep" role="separator" />
      <button
        type="button"
        role="menuitem"
        className="cv-conn-item"
        onClick={() => {
          onClose(false);
          navigate("/connect");
        }}
      >
        <span className="cv-conn-check" aria-hidden="true">
          <Settings2 size={15} />
        </span>
        <span className="cv-conn-item-text">
          <span className="cv-conn-item-name">管理连接</span>
        </span>
      </button>
    </div>
  );
}
