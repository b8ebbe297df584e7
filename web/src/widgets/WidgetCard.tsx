// The one entry point through which every board renders a widget record.
import { lazy, Suspense, useState, type CSSProperties } from "react";
import { ListOrdered, MoreHorizontal, MoveHorizontal, Pin, PinOff, SlidersHorizontal, Trash2 } from "lucide-react";
import { api, invalidate } from "../foundation/api/request";
import { Dialog } from "../foundation/display/dialog";
import { errorMessage } from "../foundation/display/errorLine";
import { notify } from "../foundation/display/notices";
import { useBoard } from "./board";
import { WidgetBody } from "./bodies";
import {
  SPANS,
  deleteQuestion,
  halfOnNarrowBoard,
  menuEntries,
  nextSize,
  num,
  sizeOf,
  viewColumns,
  viewMobileColumns,
  viewOf,
  type MenuEntry,
  type WidgetRecord,
} from "./model";
import "./widgets.css";
import { useMenu } from "../foundation/display/menu";

export type { WidgetRecord, WidgetView, MenuEntry } from "./model";
export { WidgetBody } from "./bodies";

const ViewEditor = lazy(() => import("./editors/ViewEditor"));
const RankingEditor = lazy(() => import("./editors/RankingEditor"));

export type WidgetCardProps = {
  widget: WidgetRecord;
  /** Compact places (small slots) draw smaller charts and shorter lists. */
  compact?: boolean;
  /** The menu entries this place offers; every applicable one when absent. */
  menu?: readonly MenuEntry[];
  /** The confirmation of " 删除组件"; names the widget by default. */
  confirmDelete?: string;
  className?: string;
};

const ALL: readonly MenuEntry[] = ["custom", "ranking", "pin", "width", "delete"];
const widgetPath = (id: string) => "/api/widgets/" + encodeURIComponent(id);

/** Pin, width and delete: the board shows the server's state again after each, failed or not. */
async function changeWidget(run: () => Promise<unknown>) {
  try {
    await run();
  } catch (err) {
    notify(errorMessage(err), "error");
  }
  await invalidate("project", "overview", "design-board");
}

function CardMenu({ entries, widget, onPick }: { entries: MenuEntry[]; widget: WidgetRecord; onPick: (e: MenuEntry) => void }) {
  const { open, setOpen, box } = useMenu();
  const pick = (e: MenuEntry) => {
    setOpen(false);
    onPick(e);
  };
  return (
    <div className="cv-wmenu-box" ref={box} onMouseLeave={() => setOpen(false)}>
      <button
        type="button"
        className="cv-icon-btn cv-wmenu-button"
        aria-label="组件菜单"
        title="组件菜单"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((v) => !v)}
      >
        <MoreHorizontal size={16} aria-hidden="true" />
      </button>
      {open ? (
        <div className="cv-menu cv-wmenu" role="menu">
          {entries.map((e) => {
            switch (e) {
              case "custom":
                return (
                  <button key={e} type="button" role="menuitem" onClick={() => pick(e)}>
                    <SlidersHorizontal size={15} aria-hidden="true" /> 自定义组件
                  </button>
                );
              case "ranking":
                return (
                  <button key={e} type="button" role="menuitem" onClick={() => pick(e)}>
                    <ListOrdered size={15} aria-hidden="true" /> 编辑排行列表
                  </button>
                );
              case "pin":
                return (
                  <button key={e} type="button" role="menuitem" onClick={() => pick(e)}>
                    {widget.pinned ? <PinOff size={15} aria-hidden="true" /> : <Pin size={15} aria-hidden="true" />}
                    {widget.pinned ? "取消首页置顶" : "置顶到首页"}
                  </button>
                );
              case "width":
                return (
                  <button key={e} type="button" role="menuitem" onClick={() => pick(e)}>
                    <MoveHorizontal size={15} aria-hidden="true" /> 切换宽度
                  </button>
                );
              case "delete":
                return (
                  <button key={e} type="button" role="menuitem" className="cv-menu-danger" onClick={() => pick(e)}>
                    <Trash2 size={15} aria-hidden="true" /> 删除组件
                  </button>
                );
            }
          })}
        </div>
      ) : null}
    </div>
  );
}

function DeleteDialog({ question, onConfirm, onClose }: { question: string; onConfirm: () => Promise<void>; onClose: () => void }) {
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    setBusy(true);
    await onConfirm();
    onClose();
  };
  return (
    <Dialog
      title="删除组件"
      onClose={onClose}
      dismissible={!busy}
      footer={
        <>
          <button type="button" className="cv-btn" onClick={onClose} disabled={busy}>
            取消
          </button>
          <button type="button" className="cv-btn cv-btn-primary cv-widget-danger" onClick={() => void confirm()} disabled={busy}>
            删除
          </button>
        </>
      }
    >
      <p>{question}</p>
    </Dialog>
  );
}

type Open = null | "custom" | "ranking" | "delete";

export function WidgetCard({ widget, compact = false, menu = ALL, confirmDelete, className }: WidgetCardProps) {
  const board = useBoard();
  const [open, setOpen] = useState<Open>(null);
  const view = viewOf(widget);
  const columns = viewColumns(widget);
  const mobile = viewMobileColumns(widget);
  const height = num(view.height);
  const entries = menuEntries(widget, menu);
  const id = widget.id ?? "";

  const onPick = (e: MenuEntry) => {
    if (e === "pin") void changeWidget(() => api.patch(widgetPath(id), { pinned: !widget.pinned }));
    else if (e === "width") void changeWidget(() => api.patch(widgetPath(id), { size: nextSize(widget.size) }));
    else setOpen(e);
  };
  const close = () => setOpen(null);

  const style = { "--cv-span": columns ?? SPANS[sizeOf(widget)] } as CSSProperties;
  return (
    <section
      className={"cv-widget cv-card" + (className ? " " + className : "")}
      data-type={widget.type}
      data-size={sizeOf(widget)}
      data-fixed-columns={columns !== null || undefined}
      data-mobile={mobile ?? undefined}
      data-half={halfOnNarrowBoard(widget) || undefined}
      data-widget={widget.id}
      style={style}
    >
      <header className="cv-widget-head">
        {widget.pinned ? <Pin size={13} className="cv-widget-pin" role="img" aria-label="已置顶到首页" /> : null}
        <h3 className="cv-widget-title" title={widget.title}>
          {widget.title}
        </h3>
        {entries.length ? <CardMenu entries={entries} widget={widget} onPick={onPick} /> : null}
      </header>
      <div className="cv-widget-body" style={height !== null ? { height, overflow: "auto" } : undefined}>
        <WidgetBody widget={widget} compact={compact} />
      </div>
      {open === "delete" ? (
        <DeleteDialog
          question={confirmDelete ?? deleteQuestion(widget.title)}
          onConfirm={() => changeWidget(() => api.delete(widgetPath(id)))}
          onClose={close}
        />
      ) : null}
      <Suspense fallback={null}>
        {open === "custom" ? <ViewEditor widget={widget} onClose={close} /> : null}
        {open === "ranking" ? (
          <RankingEditor projectId={widget.projectId || board?.projectId || ""} widget={widget} range={board?.range} onClose={close} />
        ) : null}
      </Suspense>
    </section>
  );
}
