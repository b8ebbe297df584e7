import { Link } from "react-router";
import type { Connection } from "../connections/store";
import { StatusLamp } from "../display/status";

export function indicatorState(conn: Connection, connected: boolean): { level: "ok" | "warn"; text: string; title: string } {
  if (conn.kind === "demo") return { level: "ok", text: "演示模式", title: "演示数据不保存，点击切换连接" };
  if (connected) return { level: "ok", text: conn.name || "已连接", title: conn.url };
  return { level: "warn", text: "正在重连", title: conn.url };
}

export function ConnectionIndicator({ connection, connected }: { connection: Connection; connected: boolean }) {
  const s = indicatorState(connection, connected);
  return (
    <Link to="/connect" className="cv-conn" title={s.title} data-level={s.level}>
      <StatusLamp status={s.level} />
      <span className="cv-conn-text">{s.text}</span>
    </Link>
  );
}
