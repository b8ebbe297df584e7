// Settings "看板组件": choose a board and one of its widgets, then open the view editor.
import { lazy, Suspense, useState } from "react";
import { queryOptions, useQuery } from "@tanstack/react-query";
import { overviewQuery, widgetShape } from "../../foundation/api/queries";
import { api } from "../../foundation/api/request";
import { list } from "../../foundation/api/shape";
import { Field } from "../../foundation/display/field";
import type { WidgetRecord } from "../model";
import { OVERVIEW_BOARD } from "./viewModel";
import "./editors.css";

const ViewEditor = lazy(() => import("./ViewEditor"));

/** A project's board for design work; the overview's comes with the overview answer. */
export const designBoardQuery = (projectId: string) =>
  queryOptions({
    queryKey: ["design-board", projectId],
    queryFn: ({ signal }) =>
      api.get<WidgetRecord[]>("/api/boards/" + encodeURIComponent(projectId), signal, list(widgetShape)),
    enabled: !!projectId && projectId !== OVERVIEW_BOARD,
  });

type Summary = { project?: { id?: string; name?: string } };

export function BoardPicker() {
  const [board, setBoard] = useState(OVERVIEW_BOARD);
  const [chosen, setChosen] = useState<string | null>(null);
  const [editor, setEditor] = useState<null | "edit" | "add">(null);
  const overview = useQuery(overviewQuery());
  const design = useQuery(designBoardQuery(board));
  const onOverview = board === OVERVIEW_BOARD;
  const widgets: WidgetRecord[] = ((onOverview ? overview.data?.board : design.data) ?? []).filter((w: WidgetRecord) => w && w.id);
  const loading = onOverview ? overview.isPending : design.isPending;
  const projects = ((overview.data?.projects ?? []) as Summary[]).filter((p) => p.project?.id);
  const widget = widgets.find((w) => w.id === chosen) ?? widgets[0];

  return (
    <div className="cv-bp">
      <Field label="看板">
        <select
          className="cv-select"
          value={board}
          onChange={(e) => {
            setBoard(e.target.value);
            setChosen(null);
          }}
        >
          <option value={OVERVIEW_BOARD}>首页总控台</option>
          {projects.map((p) => (
            <option key={p.project!.id} value={p.project!.id}>
              {p.project!.name || p.project!.id}
            </option>
          ))}
        </select>
      </Field>
      <Field label="组件">
        <select className="cv-select" value={widget?.id ?? ""} onChange={(e) => setChosen(e.target.value)} disabled={!widget}>
          {widget ? (
            widgets.map((w) => (
              <option key={w.id} value={w.id}>
                {w.title || w.id}
              </option>
            ))
          ) : (
            <option value="">{loading ? "加载中…" : "暂无组件"}</option>
          )}
        </select>
      </Field>
      <div className="cv-bp-buttons">
        <button type="button" className="cv-btn" disabled={!widget} onClick={() => setEditor("edit")}>
          自定义组件
        </button>
        <button type="button" className="cv-btn" onClick={() => setEditor("add")}>
          添加组件
        </button>
      </div>
      <Suspense fallback={null}>
        {editor === "edit" && widget ? <ViewEditor widget={widget} onClose={() => setEditor(null)} /> : null}
        {editor === "add" ? <ViewEditor board={board} onClose={() => setEditor(null)} /> : null}
      </Suspense>
    </div>
  );
}
