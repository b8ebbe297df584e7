// The history pane: the scope's sessions, search, paging and the manage dialog.
import { memo, useCallback, useState } from "react";
import { Loader2, MoreHorizontal, Plus, Search } from "lucide-react";
import { relativeTime } from "../foundation/display/time";
import { Windowed } from "../foundation/display/windowed";
import { SessionMenu } from "./SessionMenu";
import { sessionCountText, sessionTitle } from "./stream";
import type { SessionSummary } from "./types";

export const History = memo(function History({
  sessions,
  selectedId,
  search,
  more,
  loadingMore,
  onSearch,
  onSelect,
  onNew,
  onMore,
  onRename,
  onDelete,
}: {
  sessions: SessionSummary[];
  selectedId: string | null;
  search: string;
  more: boolean;
  loadingMore: boolean;
  onSearch: (text: string) => void;
  onSelect: (id: string) => void;
  onNew: () => void;
  onMore: () => void;
  onRename: (id: string, title: string) => Promise<boolean>;
  onDelete: (id: string) => Promise<boolean>;
}) {
  const [menu, setMenu] = useState<{ id: string; anchor: HTMLElement } | null>(null);
  const menuSession = menu ? sessions.find((s) => s.id === menu.id) : undefined;
  const toggleMenu = useCallback((id: string, anchor: HTMLElement) => setMenu((m) => (m?.id === id ? null : { id, anchor })), []);
  return (
    <aside className="cv-chat-history" aria-label="历史会话">
      <div className="cv-chat-history-head">
        <h3>历史会话</h3>
        <button type="button" className="cv-btn cv-btn-sm" onClick={onNew}>
          <Plus size={14} aria-hidden="true" /> 新会话
        </button>
      </div>
      <label className="cv-chat-search">
        <Search size={14} aria-hidden="true" />
        <input
          className="cv-input"
          type="search"
          placeholder="搜索历史会话"
          aria-label="搜索历史会话"
          value={search}
          onChange={(e) => onSearch(e.target.value)}
        />
      </label>
      <div
        className="cv-chat-history-list"
        onScroll={(e) => {
          const el = e.currentTarget;
          if (more && !loadingMore && el.scrollHeight - el.clientHeight - el.scrollTop <= 24) onMore();
        }}
      >
        {sessions.length ? (
          <Windowed
            as="ul"
            spacer="li"
            items={sessions}
            estimatePx={52}
            render={(s) => (
              <SessionRow
                key={s.id}
                session={s}
                current={s.id === selectedId}
                menuOpen={menu?.id === s.id}
                onSelect={onSelect}
                onMenu={toggleMenu}
              />
            )}
          />
        ) : (
          <p className="cv-chat-history-empty">{search.trim() ? "没有匹配的会话" : "还没有历史会话"}</p>
        )}
        {more ? (
          <button type="button" className="cv-btn cv-btn-ghost cv-btn-sm cv-chat-history-more" disabled={loadingMore} onClick={onMore}>
            {loadingMore ? <Loader2 size={14} className="cv-spin" aria-hidden="true" /> : null}
            更多会话
          </button>
        ) : null}
      </div>
      {menu && menuSession ? (
        <SessionMenu
          key={menu.id}
          anchor={menu.anchor}
          session={menuSession}
          onClose={() => setMenu(null)}
          onRename={(title) => onRename(menu.id, title)}
          onDelete={() => onDelete(menu.id)}
        />
      ) : null}
    </aside>
  );
});

/** One entry; a page of sessions coming in leaves the entries already shown alone. */
const SessionRow = memo(function SessionRow({
  session: s,
  current,
  menuOpen,
  onSelect,
  onMenu,
}: {
  session: SessionSummary;
  current: boolean;
  menuOpen: boolean;
  onSelect: (id: string) => void;
  onMenu: (id: string, anchor: HTMLElement) => void;
}) {
  return (
    <li className="cv-chat-entry" aria-current={current ? "true" : undefined}>
      <button type="button" className="cv-chat-entry-main" onClick={() => onSelect(s.id)}>
        <span className="cv-chat-entry-title">{sessionTitle(s)}</span>
        <span className="cv-chat-entry-meta">
          {relativeTime(s.updatedAt)} · {sessionCountText(s)}
        </span>
      </button>
      <button
        type="button"
        className="cv-icon-btn cv-chat-entry-manage"
        title="重命名或删除"
        aria-label="重命名或删除"
        aria-expanded={menuOpen}
        onClick={(e) => onMenu(s.id, e.currentTarget)}
      >
        <MoreHorizontal size={16} aria-hidden="true" />
      </button>
    </li>
  );
});
