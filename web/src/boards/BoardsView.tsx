// The /boards screen: shared boards, their links, and the editor.
import { useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Code2, Copy, ExternalLink, LayoutDashboard, Link2Off, Pencil, Plus, RefreshCw, Trash2 } from "lucide-react";
import { invalidate } from "../foundation/api/request";
import { useActiveConnection } from "../foundation/connections/store";
import { copyText } from "../foundation/display/copy";
import { EmptyState } from "../foundation/display/empty";
import { useConfirm } from "../foundation/display/dialog";
import { ErrorLine, errorMessage } from "../foundation/display/errorLine";
import { notify } from "../foundation/display/notices";
import { Skeleton } from "../foundation/display/skeleton";
import { runBoardOp, sharedBoardsQuery } from "./api";
import { BoardEditor } from "./BoardEditor";
import { OP_WORDS, boardForSave, confirmText, countLine, embedCode, emptyBoard, publicAddress, type BoardOp, type SharedBoard } from "./model";
import "./boards.css";

function BoardRow({
  board,
  address,
  onEdit,
  onOp,
}: {
  board: SharedBoard;
  address: string;
  onEdit: () => void;
  onOp: (op: Exclude<BoardOp, "save">) => void;
}) {
  const shared = board.enabled && board.path !== "";
  return (
    <li className="cv-card cv-board-row" data-board={board.id}>
      <div className="cv-board-main">
        <div className="cv-board-title">
          <h3>{board.title || board.id}</h3>
          <span className="cv-pill" data-level={shared ? "ok" : "unknown"}>
            {shared ? "分享中" : "未分享"}
          </span>
        </div>
        <p className="cv-muted cv-board-count">{countLine(board)}</p>
        {shared ? <p className="cv-board-address cv-mono">{address}</p> : null}
      </div>
      <div className="cv-board-actions">
        {shared ? (
          <>
            <a className="cv-btn cv-btn-sm" href={address} target="_blank" rel="noopener noreferrer" referrerPolicy="no-referrer">
              <ExternalLink size={14} aria-hidden="true" />
              查看看板
            </a>
            <button type="button" className="cv-btn cv-btn-sm" onClick={() => void copyText(address)}>
              <Copy size={14} aria-hidden="true" />
              复制链接
            </button>
            <button type="button" className="cv-btn cv-btn-sm" onClick={() => void copyText(embedCode(address))}>
              <Code2 size={14} aria-hidden="true" />
              复制嵌入代码
            </button>
          </>
        ) : null}
        <button type="button" className="cv-btn cv-btn-sm" onClick={onEdit}>
          <Pencil size={14} aria-hidden="true" />
          编辑
        </button>
        {shared ? (
          <>
            <button type="button" className="cv-btn cv-btn-sm" onClick={() => onOp("rotate")}>
              <RefreshCw size={14} aria-hidden="true" />
              更换链接
            </button>
            <button type="button" className="cv-btn cv-btn-sm" onClick={() => onOp("disable")}>
              <Link2Off size={14} aria-hidden="true" />
              停用
            </button>
          </>
        ) : null}
        <button type="button" className="cv-btn cv-btn-sm cv-btn-danger" onClick={() => onOp("delete")}>
          <Trash2 size={14} aria-hidden="true" />
          删除
        </button>
      </div>
    </li>
  );
}

export default function BoardsView() {
  const connection = useActiveConnection();
  const connectionId = connection?.id ?? "";
  const query = useQuery(sharedBoardsQuery(connectionId));
  const [editing, setEditing] = useState<SharedBoard | null>(null);
  const [running, setRunning] = useState(false);
  const busy = useRef(false);
  const confirm = useConfirm();
  const demo = connection?.kind === "demo";

  async function run(op: BoardOp, board: SharedBoard) {
    if (busy.current) return;
    if (op !== "save") {
      const asked = { title: OP_WORDS[op], question: confirmText(op, board.title), action: OP_WORDS[op], danger: op !== "rotate" };
      if (!(await confirm.ask(asked)) || busy.current) return;
    }
    busy.current = true;
    setRunning(true);
    try {
      await runBoardOp(op, op === "save" ? boardForSave(board) : board);
      void invalidate("shared-boards");
      setEditing(null);
      notify(op === "save" ? "已保存看板" : "已更新看板");
    } catch (err) {
      notify(errorMessage(err), "error");
    } finally {
      busy.current = false;
      setRunning(false);
    }
  }

  if (editing) {
    return (
      <section className="cv-boards">
        <BoardEditor initial={editing} saving={running} onCancel={() => setEditing(null)} onSave={(b) => void run("save", b)} />
      </section>
    );
  }

  const boards = query.data ?? [];
  let content;
  if (query.isError) content = <ErrorLine error={query.error} />;
  else if (query.data === undefined) content = <Skeleton kind="list" />;
  else if (boards.length === 0) {
    content = (
      <div className="cv-card">
        <EmptyState icon={<LayoutDashboard size={22} />} title="还没有看板。新建后可以选择项目架构、服务器、可用性历史和业务日志。" />
      </div>
    );
  } else {
    content = (
      <ul className="cv-board-list">
        {boards.map((b) => (
          <BoardRow
            key={b.id}
            board={b}
            address={publicAddress(b, connection, window.location.origin)}
            onEdit={() => setEditing(b)}
            onOp={(op) => void run(op, b)}
          />
        ))}
      </ul>
    );
  }

  return (
    <section className="cv-boards">
      <div className="cv-page-head cv-boards-head">
        <div>
          <h1>看板</h1>
          <p className="cv-muted">{demo ? "演示看板仅在本浏览器内可用" : "通过免登录链接查看运行状态，或嵌入管理后台"}</p>
        </div>
        <span className="cv-be-spacer" />
        <button type="button" className="cv-btn cv-btn-primary" onClick={() => setEditing(emptyBoard())}>
          <Plus size={16} aria-hidden="true" />
          新建看板
        </button>
      </div>
      {content}
      {confirm.dialog}
    </section>
  );
}
