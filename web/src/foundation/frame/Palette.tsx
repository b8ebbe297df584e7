import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { Check, Search } from "lucide-react";
import "./quick.css";
import { overviewQuery, serversQuery } from "../api/queries";
import { enterConnection, listConnections } from "../connections/store";
import { filterPalette, PALETTE_GROUPS, paletteItems, type PaletteItem } from "./palette";

/** The quick-jump palette over the page: screens, projects, servers and saved connections. */
export default function Palette({ activeId, onClose }: { activeId: string; onClose: () => void }) {
  const navigate = useNavigate();
  const overview = useQuery(overviewQuery());
  const servers = useQuery(serversQuery());
  const [connections] = useState(() => listConnections());
  const [query, setQuery] = useState("");
  const [at, setAt] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLUListElement>(null);

  const items = useMemo(
    () =>
      paletteItems({
        projects: (overview.data?.projects ?? []).map((p: { project: unknown }) => p.project),
        servers: servers.data ?? [],
        connections,
        activeId,
      }),
    [overview.data, servers.data, connections, activeId],
  );
  const shown = useMemo(() => filterPalette(items, query), [items, query]);
  const current = Math.min(at, Math.max(shown.length - 1, 0));

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    input.current?.focus();
    return () => before?.focus?.();
  }, []);
  useEffect(() => {
    list.current?.querySelector("[aria-selected=true]")?.scrollIntoView?.({ block: "nearest" });
  }, [current, shown]);

  const open = (item: PaletteItem | undefined) => {
    if (!item) return;
    onClose();
    if (item.connectionId) {
      if (!item.active) enterConnection(item.connectionId, navigate);
    } else if (item.to) navigate(item.to);
  };

  const keys = (e: KeyboardEvent) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      if (shown.length) setAt((current + (e.key === "ArrowDown" ? 1 : -1) + shown.length) % shown.length);
    } else if (e.key === "Enter") {
      e.preventDefault();
      open(shown[current]);
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };

  const waiting = [overview, servers].some((q) => q.isPending);
  const failed = [overview, servers].find((q) => q.isError)?.error;

  return (
    <div className="cv-palette-layer" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="cv-palette" role="dialog" aria-modal="true" aria-label="快速跳转" onKeyDown={keys}>
        <div className="cv-palette-head">
          <Search size={17} aria-hidden="true" />
          <input
            ref={input}
            className="cv-palette-input"
            role="combobox"
            aria-label="快速跳转"
            aria-expanded="true"
            aria-controls="cv-palette-list"
            aria-activedescendant={shown[current] ? "cv-pal-" + current : undefined}
            aria-autocomplete="list"
            placeholder="页面、项目、服务器、连接…"
            autoComplete="off"
            spellCheck={false}
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setAt(0);
            }}
          />
          <kbd className="cv-palette-kbd">Esc</kbd>
        </div>
        <ul ref={list} id="cv-palette-list" className="cv-palette-list" role="listbox" aria-label="快速跳转">
          {shown.map((item, i) => (
            <li
              key={item.key}
              id={"cv-pal-" + i}
              role="option"
              aria-selected={i === current}
              className="cv-palette-item"
              onMouseMove={() => i !== current && setAt(i)}
              onClick={() => open(item)}
            >
              <span className="cv-palette-kind">{PALETTE_GROUPS[item.kind]}</span>
              <span className="cv-palette-label">{item.label}</span>
              {item.detail ? <span className="cv-palette-detail cv-mono">{item.detail}</span> : null}
              {item.active ? <Check size={15} aria-label="当前连接" className="cv-palette-active" /> : null}
            </li>
          ))}
        </ul>
        {shown.length === 0 && !waiting ? <div className="cv-palette-note">没有匹配的结果</div> : null}
        {waiting ? <div className="cv-palette-note">正在加载项目与服务器…</div> : null}
        {failed ? (
          <div className="cv-palette-note" data-kind="error">
            {failed instanceof Error ? failed.message : String(failed)}
          </div>
        ) : null}
      </div>
    </div>
  );
}
