import { describe, expect, test } from "vitest";
import type { WidgetRecord } from "../model";
import { clampLimit, initialRanking, rankingConfig, rankingRequest, rankingSaveDisabled, suggestedName } from "./rankingModel";
import {
  canSave,
  draftInvalid,
  initialDraft,
  previewBody,
  previewWidget,
  saveRequest,
  savedView,
  stateKey,
  type ViewDraft,
} from "./viewModel";

const row = (project = "prj_a", metric = "a.x", label = "") => ({ project, metric, label });

describe("view editor: where a draft starts", () => {
  test("an existing widget starts from its view; a custom one without view code from its own code", () => {
    const w: WidgetRecord = {
      id: "w1",
      type: "custom",
      title: "转化",
      config: { code: "function Widget() {}", unit: "%", view: { columns: 6, inputs: [{ project: "p", metric: "m", label: "甲" }] } },
    };
    expect(initialDraft({ widget: w })).toEqual({
      title: "转化",
      unit: "%",
      view: { columns: 6, code: "function Widget() {}" },
      rows: [{ project: "p", metric: "m", label: "甲" }],
    });
  });

  test("a new chart starts with one empty row of the board's project, none on the overview", () => {
    expect(initialDraft({ board: "prj_a" }).rows).toEqual([row("prj_a", "")]);
    expect(initialDraft({ board: "overview" }).rows).toEqual([row("", "")]);
  });
});

describe("view editor: what is saved", () => {
  const draft: ViewDraft = { title: " 访问 ", unit: "次", view: { height: 240, code: "  code  ", miniCode: "   ", extra: 1 }, rows: [row()] };

  test("code trimmed, empty mini code left out, rows as inputs of an existing widget", () => {
    expect(savedView(draft, false)).toEqual({ height: 240, code: "code", extra: 1, inputs: [row()] });
    expect(savedView({ ...draft, rows: [] }, false)).toEqual({ height: 240, code: "code", extra: 1 });
  });

  test("an existing widget sends the complete view, the trimmed title and the time it was read", () => {
    const w: WidgetRecord = { id: "w 1", type: "chart", updatedAt: "2024-05-01T00:00:00Z" };
    expect(saveRequest(draft, { widget: w })).toEqual({
      method: "PATCH",
      path: "/api/widgets/w%201",
      body: { view: { height: 240, code: "code", extra: 1, inputs: [row()] }, title: "访问", expectedUpdatedAt: "2024-05-01T00:00:00Z" },
    });
  });

  test("a new chart carries its rows as series; the overview board is named so", () => {
    const r = saveRequest(draft, { board: "overview" });
    expect(r).toEqual({
      method: "POST",
      path: "/api/projects/overview/widgets",
      body: { type: "chart", title: "访问", size: "lg", config: { series: [row()], kind: "line", unit: "次", view: { height: 240, code: "code", extra: 1 } } },
    });
  });

  test("restoring the default saves an empty view", () => {
    const reset: ViewDraft = { ...draft, view: {}, rows: [] };
    expect((saveRequest(reset, { widget: { id: "w", type: "stat" } }).body as { view: unknown }).view).toEqual({});
  });

  test("the preview asks with the rows as inputs and the widget's range", () => {
    const w: WidgetRecord = { id: "w1", type: "chart", data: { range: "7d" } };
    expect(previewBody(draft, { widget: w })).toEqual({ id: "w1", range: "7d", view: { height: 240, code: "code", extra: 1, inputs: [row()] } });
    expect(previewBody(draft, { widget: { id: "w2", type: "chart", config: { range: "2h" } } }).range).toBe("24h");
    expect(previewBody(draft, { board: "prj_a" })).not.toHaveProperty("id");
  });

  test("the built-in preview is the widget with this view and data, full width and unpinned", () => {
    const w: WidgetRecord = { id: "w1", type: "stat", pinned: true, size: "sm", config: { unit: "ms" } };
    expect(previewWidget({ ...draft, view: {} }, { widget: w }, { value: 3 })).toMatchObject({
      id: "w1",
      type: "stat",
      size: "xl",
      pinned: false,
      order: 0,
      data: { value: 3 },
      config: { unit: "ms", view: { inputs: [row()] } },
    });
    expect(previewWidget(draft, { board: "overview" }, {})).toMatchObject({ id: "preview", type: "chart", config: { unit: "次" } });
  });
});

describe("view editor: when preview and save are allowed", () => {
  const base: ViewDraft = { title: "图", unit: "", view: {}, rows: [] };
  test.each<[string, ViewDraft, boolean, boolean]>([
    ["an existing widget without rows", base, false, false],
    ["rows but no code on an existing widget", { ...base, rows: [row()] }, false, true],
    ["rows and mini code only", { ...base, rows: [row()], view: { miniCode: "x" } }, false, false],
    ["a row without its metric", { ...base, rows: [row("p", "")], view: { code: "x" } }, false, true],
    ["a new chart without rows", base, true, true],
    ["a new chart with a blank title", { ...base, title: "  ", rows: [row()] }, true, true],
    ["a new chart ready to go", { ...base, rows: [row()] }, true, false],
  ])("%s", (_n, draft, isNew, invalid) => {
    expect(draftInvalid(draft, isNew)).toBe(invalid);
  });

  const coded: ViewDraft = { ...base, view: { code: "function Widget() { return null }" } };
  const key = stateKey(coded, false);
  const preview = { key, code: coded.view.code as string, data: {} };
  test.each<[string, Partial<Parameters<typeof canSave>[0]>, boolean]>([
    ["without code no preview is needed", { draft: base, preview: null, codeResult: null }, true],
    ["code needs a preview", { preview: null }, false],
    ["a current preview that rendered", {}, true],
    ["a current preview that failed", { codeResult: "组件运行出错：x" }, false],
    ["a preview still running", { codeResult: null }, false],
    ["a stale preview", { draft: { ...coded, view: { code: "function Widget() { return 1 }" } } }, false],
    ["mini code must render too", { draft: { ...coded, view: { ...coded.view, miniCode: "m" } }, preview: { ...preview, key: stateKey({ ...coded, view: { ...coded.view, miniCode: "m" } }, false) } }, false],
    ["while saving", { busy: true }, false],
    ["a blank title", { draft: { ...coded, title: "" }, preview: { ...preview, key: stateKey({ ...coded, title: "" }, false) } }, false],
  ])("%s", (_n, over, ok) => {
    expect(canSave({ draft: coded, isNew: false, busy: false, preview, codeResult: "", miniResult: null, ...over })).toBe(ok);
  });
});

describe("ranking editor", () => {
  test.each<[string, number]>([
    ["0", 8],
    ["", 8],
    ["abc", 8],
    ["-5", 1],
    ["500", 200],
    ["7.9", 7],
    [" 12 ", 12],
  ])("limit %j becomes %d", (text, n) => {
    expect(clampLimit(text)).toBe(n);
  });

  test("a new ranking starts with its sample settings", () => {
    expect(initialRanking()).toMatchObject({
      title: "服务器访问排行",
      labelTitle: "服务器",
      valueTitle: "访问次数",
      unit: "次",
      range: "24h",
      agg: "last",
      limit: "8",
      mode: "metric",
      rows: [{ label: "", metric: "" }],
    });
  });

  test("switching to collector mode drops the series, and back drops the collector", () => {
    const w: WidgetRecord = { id: "r1", type: "ranking", config: { series: [{ label: "a", metric: "m" }], agg: "sum", range: "7d", limit: 5, view: { height: 300 } } };
    const d = { ...initialRanking(w), mode: "collector" as const, collectorId: "col_1", valueKey: " hits ", limit: "0" };
    const config = rankingConfig(d, w.config);
    expect(config).not.toHaveProperty("series");
    expect(config).toMatchObject({ collector_id: "col_1", valueKey: "hits", limit: 8, view: { height: 300 } });
    expect(rankingConfig({ ...d, mode: "metric" }, config)).not.toHaveProperty("collector_id");
  });

  test("a new ranking goes after the last widget of the board", () => {
    const r = rankingRequest(initialRanking(), { projectId: "prj_a", board: [{ type: "stat", order: 4 }, { type: "chart", order: 11 }, { type: "x" }] });
    expect(r).toMatchObject({ method: "POST", path: "/api/projects/prj_a/widgets", body: { type: "ranking", size: "lg", order: 12, title: "服务器访问排行" } });
    expect(rankingRequest(initialRanking(), { projectId: "prj_a", board: [] }).body.order).toBe(1);
    expect(rankingRequest(initialRanking(), { projectId: "p", widget: { id: "r1", type: "ranking" } }).method).toBe("PATCH");
  });

  test.each<[string, Partial<ReturnType<typeof initialRanking>>, boolean]>([
    ["a blank title", { title: " ", rows: [{ label: "", metric: "m" }] }, true],
    ["a row without metric", {}, true],
    ["every row has its metric", { rows: [{ label: "", metric: "m" }] }, false],
    ["collector mode without collector", { mode: "collector" }, true],
    ["collector mode with one", { mode: "collector", collectorId: "c" }, false],
  ])("save disabled with %s: %s", (_n, over, disabled) => {
    expect(rankingSaveDisabled({ ...initialRanking(), ...over })).toBe(disabled);
  });

  const collectors = [
    { id: "c1", name: "hk 健康", type: "server", enabled: true, metricPrefix: "srv.", config: {} },
    { id: "c2", name: "hk-api-1 健康", type: "server", enabled: true, metricPrefix: "srv.hk1.", config: { serverId: "srv_hk1" } },
    { id: "c3", name: "停用", type: "server", enabled: false, metricPrefix: "srv.hk1.cpu", config: {} },
    { id: "c4", name: "CDN 统计", type: "command", enabled: true, metricPrefix: "cdn.", config: {} },
  ];
  const servers = [{ id: "srv_hk1", name: "hk-api-1" }];
  test.each<[string, string]>([
    ["srv.hk1.cpu_pct", "hk-api-1"],
    ["srv.sh2.cpu_pct", "hk 健康"],
    ["cdn.visits", "CDN 统计"],
    ["gw.qps", ""],
  ])("the name %s suggests is %j", (metric, name) => {
    expect(suggestedName(metric, collectors, servers)).toBe(name);
  });
});
