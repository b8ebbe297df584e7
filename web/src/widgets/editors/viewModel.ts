// The view editor's rules: what it starts from, what it saves, when it may preview and save.
import { normaliseRange } from "../../foundation/display/ranges";
import type { WidgetRecord, WidgetView } from "../model";

export const MAX_ROWS = 32;
export const OVERVIEW_BOARD = "overview";

export type Row = { project: string; metric: string; label: string };

/** An existing widget, or a new chart on a board (a project id or "overview"). */
export type ViewTarget = { widget: WidgetRecord } | { board: string };

export type ViewDraft = {
  title: string;
  /** New charts only. */
  unit: string;
  view: WidgetView;
  rows: Row[];
};

export const isNewChart = (t: ViewTarget): t is { board: string } => !("widget" in t);

const str = (v: unknown) => (typeof v === "string" ? v : "");

export function initialDraft(t: ViewTarget): ViewDraft {
  if (isNewChart(t)) {
    const project = t.board === OVERVIEW_BOARD ? "" : t.board;
    return { title: "", unit: "", view: {}, rows: [{ project, metric: "", label: "" }] };
  }
  const w = t.widget;
  const stored = w.config?.view;
  const view: WidgetView = stored && typeof stored === "object" && !Array.isArray(stored) ? { ...stored } : {};
  if (w.type === "custom" && !str(view.code).trim() && str(w.config?.code)) view.code = w.config!.code;
  const rows = Array.isArray(view.inputs)
    ? view.inputs.map((r) => ({ project: str(r?.project), metric: str(r?.metric), label: str(r?.label) }))
    : [];
  delete view.inputs;
  return { title: w.title ?? "", unit: str(w.config?.unit), view, rows };
}

export const codeOf = (d: ViewDraft) => str(d.view.code).trim();
export const miniCodeOf = (d: ViewDraft) => str(d.view.miniCode).trim();

/**
 * The view as saved: code and mini code trimmed and left out when empty; an existing widget
 * keeps its rows as `inputs`, a new chart carries them as its series instead.
 */
export function savedView(d: ViewDraft, isNew: boolean): WidgetView {
  const out: WidgetView = {};
  for (const [k, v] of Object.entries(d.view)) if (v !== undefined && v !== null && k !== "inputs") out[k] = v;
  delete out.code;
  delete out.miniCode;
  const code = codeOf(d);
  const mini = miniCodeOf(d);
  if (code) out.code = code;
  if (mini) out.miniCode = mini;
  if (!isNew && d.rows.length) out.inputs = d.rows.map((r) => ({ ...r }));
  return out;
}

export const stateKey = (d: ViewDraft, isNew: boolean) => JSON.stringify([savedView(d, isNew), d.rows, d.unit, d.title]);

/** Preview and save are both off while the draft cannot describe a widget. */
export function draftInvalid(d: ViewDraft, isNew: boolean): boolean {
  if (!isNew && d.rows.length && !codeOf(d) && !miniCodeOf(d)) return true;
  if (isNew && !d.rows.length) return true;
  if (d.rows.some((r) => !r.project || !r.metric)) return true;
  if (isNew && !d.title.trim()) return true;
  return false;
}

export type PreviewState = { key: string; code: string; data: Record<string, any> } | null;

export function canSave(p: {
  draft: ViewDraft;
  isNew: boolean;
  busy: boolean;
  preview: PreviewState;
  codeResult: string | null;
  miniResult: string | null;
}): boolean {
  const { draft, isNew } = p;
  if (draftInvalid(draft, isNew) || !draft.title.trim() || p.busy) return false;
  const code = codeOf(draft);
  const mini = miniCodeOf(draft);
  if (!code && !mini) return true;
  if (!p.preview || p.preview.key !== stateKey(draft, isNew)) return false;
  if (p.codeResult !== "") return false;
  return !mini || p.miniResult === "";
}

/** The range a preview is computed for: the widget's data range, else its configured one. */
export const previewRange = (w: WidgetRecord | undefined) => normaliseRange(w?.data?.range ?? w?.config?.range);

export function previewBody(d: ViewDraft, t: ViewTarget) {
  const widget = isNewChart(t) ? undefined : t.widget;
  const view = { ...savedView(d, true), inputs: d.rows.map((r) => ({ ...r })) };
  return widget?.id ? { id: widget.id, range: previewRange(widget), view } : { range: previewRange(widget), view };
}

const seg = (v: string) => encodeURIComponent(v);

export function saveRequest(d: ViewDraft, t: ViewTarget): { method: "PATCH" | "POST"; path: string; body: Record<string, unknown> } {
  if (isNewChart(t)) {
    return {
      method: "POST",
      path: "/api/projects/" + seg(t.board || OVERVIEW_BOARD) + "/widgets",
      body: {
        type: "chart",
        title: d.title.trim(),
        size: "lg",
        config: { series: d.rows.map((r) => ({ ...r })), kind: "line", unit: d.unit, view: savedView(d, true) },
      },
    };
  }
  const w = t.widget;
  return {
    method: "PATCH",
    path: "/api/widgets/" + seg(w.id ?? ""),
    body: { view: savedView(d, false), title: d.title.trim(), expectedUpdatedAt: w.updatedAt },
  };
}

/** The built-in rendering of a preview without code: the widget as it would be with this view and data. */
export function previewWidget(d: ViewDraft, t: ViewTarget, data: Record<string, any>): WidgetRecord {
  const w = isNewChart(t) ? undefined : t.widget;
  const view = savedView(d, isNewChart(t));
  const config: Record<string, any> = { ...(w?.config ?? {}), view };
  if (isNewChart(t)) {
    config.unit = d.unit;
    config.kind = "line";
    config.series = d.rows.map((r) => ({ ...r }));
  }
  return {
    id: w?.id ?? "preview",
    projectId: w?.projectId,
    type: w?.type ?? "chart",
    title: d.title,
    config,
    data,
    size: "xl",
    pinned: false,
    order: 0,
  };
}

/** Mini code belongs to project widgets, whose pinned tiles show it. */
export const offersMiniCode = (t: ViewTarget) => (isNewChart(t) ? t.board !== OVERVIEW_BOARD && !!t.board : !!t.widget.projectId);
