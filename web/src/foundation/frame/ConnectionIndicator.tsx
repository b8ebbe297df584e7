import { lazy, Suspense, useRef, useState } from "react";
import { ChevronDown } from "lucide-react";
import type { Connection } from "../connections/store";
import { StatusLamp } from "../display/status";

// Only the button is part of the first paint; the menu loads when first opened.
const ConnectionMenu = lazy(() => import("./ConnectionMenu"));

export function indicatorState(conn: Connection, connected: boolean): { level: "ok" | "warn"; text: string; title: string } {
  if (conn.kind === "demo") return { level: "ok", text: "演示模式", title: "演示数据不保存，点击切换连接" };
  if (connected) return { level: "ok", text: conn.name || "已连接", title: conn.url };
  return { level: "warn", text: "正在重连", title: conn.url };
}

export function ConnectionIndicator({ connection, connected }: { connection: Connection; connected: boolean }) {
  const s = indicatorState(connection, connected);
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  return (
    <div className="cv-conn-wrap">
      <button
        ref={button}
        type="button"
        className="cv-conn"
        title={s.title}
        data-level={s.level}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <StatusLamp status={s.level} />
        <span className="cv-conn-text">{s.text}</span>
        <ChevronDown size={13} aria-hidden="true" className="cv-conn-chevron" />
      </button>
      {open ? (
        <Suspense fallback={null}>
          <ConnectionMenu
            activeId={connection.id}
            anchor={button}
            onClose={(refocus) => {
              setOpen(false);
              if (refocus) button.current?.focus();
            }}
          />
        </Suspense>
      ) : null}
    </div>
  );
}
