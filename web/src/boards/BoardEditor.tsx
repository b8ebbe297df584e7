// Designing one shared board: its sources, chosen parts, page code and appearance.
import { useState, type FormEvent, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { ArrowLeft, Plus, Trash2 } from "lucide-react";
import { overviewQuery, projectQuery } from "../foundation/api/queries";
import { ErrorLine } from "../foundation/display/errorLine";
import { Field } from "../foundation/display/field";
import {
  SAMPLE_CODE,
  TITLE_MAX,
  allChosen,
  bindProject,
  boardErrors,
  newTile,
  pickable,
  pickableWidgets,
  selectionLine,
  setTaskColumns,
  setWidth,
  taskColumns,
  tileOf,
  toggleAll,
  toggleOne,
  withDesign,
  type BoardErrors,
  type PickItem,
  type SharedBoard,
  type Tile,
} from "./model";

type Project = { id: string; name: string };

function projectsOf(overview: unknown): Project[] {
  const list = (overview as { projects?: unknown })?.projects;
  if (!Array.isArray(list)) return [];
  return list
    .map((p) => (p && typeof p === "object" ? (p as { project?: { id?: unknown; name?: unknown } }).project : undefined))
    .filter((p): p is { id: string; name?: unknown } => !!p && typeof p.id === "string")
    .map((p) => ({ id: p.id, name: typeof p.name === "string" && p.name ? p.name : p.id }));
}

function Block({ title, children, aside }: { title?: string; children: ReactNode; aside?: ReactNode }) {
  return (
    <section className="cv-card cv-be-block">
      {title ? (
        <div className="cv-be-block-head">
          <h2>{title}</h2>
          {aside}
        </div>
      ) : null}
      {children}
    </section>
  );
}

function CheckList({ title, items, chosen, onChange }: { title: string; items: PickItem[]; chosen: string[]; onChange: (next: string[]) => void }) {
  const ids = items.map((i) => i.id);
  return (
    <fieldset className="cv-be-checks">
      <legend>{title}</legend>
      {items.length ? (
        <button type="button" className="cv-btn cv-btn-ghost cv-btn-sm cv-be-all" onClick={() => onChange(toggleAll(chosen, ids))}>
          {allChosen(chosen, ids) ? "清空" : "全选"}
        </button>
      ) : null}
      {items.length === 0 ? (
        <p className="cv-muted cv-be-none">暂无可选项</p>
      ) : (
        <div className="cv-be-check-items">
          {items.map((item) => (
            <label key={item.id} className="cv-be-check">
              <input type="checkbox" checked={chosen.includes(item.id)} onChange={() => onChange(toggleOne(chosen, item.id))} />
              <span>{item.label}</span>
            </label>
          ))}
        </div>
      )}
    </fieldset>
  );
}

function TileRow({
  tile,
  metrics,
  errors,
  onChange,
  onRemove,
}: {
  tile: Tile;
  metrics: string[];
  errors?: { metric?: string; title?: string };
  onChange: (t: Tile) => void;
  onRemove: () => void;
}) {
  const options = tile.metric && !metrics.includes(tile.metric) ? [tile.metric, ...metrics] : metrics;
  return (
    <div className="cv-be-tile">
      <Field label="选择指标" error={errors?.metric}>
        <select className="cv-select" required value={tile.metric} onChange={(e) => onChange({ ...tile, metric: e.target.value })}>
          <option value="" disabled>
            选择指标
          </option>
          {options.map((m) => (
            <option key={m} value={m}>
              {m}
            </option>
          ))}
        </select>
      </Field>
      <Field label="标题" error={errors?.title}>
        <input className="cv-input" required value={tile.title} onChange={(e) => onChange({ ...tile, title: e.target.value })} />
      </Field>
      <Field label="&nbsp;">
        <select className="cv-select" aria-label="展示" value={tile.type} onChange={(e) => onChange({ ...tile, type: e.target.value === "stat" ? "stat" : "chart" })}>
          <option value="chart">趋势图</option>
          <option value="stat">数值</option>
        </select>
      </Field>
      <Field label="单位">
        <input className="cv-input" value={tile.unit} onChange={(e) => onChange({ ...tile, unit: e.target.value })} />
      </Field>
      <button type="button" className="cv-icon-btn cv-be-tile-remove" aria-label="移除" title="移除" onClick={onRemove}>
        <Trash2 size={16} aria-hidden="true" />
      </button>
    </div>
  );
}

export type BoardEditorProps = {
  initial: SharedBoard;
  saving: boolean;
  onCancel: () => void;
  onSave: (board: SharedBoard) => void;
};

export function BoardEditor({ initial, saving, onCancel, onSave }: BoardEditorProps) {
  const [board, setBoard] = useState<SharedBoard>(initial);
  const [shown, setShown] = useState(initial.projectId);
  const [errors, setErrors] = useState<BoardErrors | null>(null);
  const overview = useQuery(overviewQuery());
  const projects = projectsOf(overview.data);
  const source = useQuery({ ...projectQuery(shown, "24h"), enabled: shown !== "" });
  const detail = shown && source.data && !source.isPlaceholderData ? (source.data as Record<string, unknown>) : null;

  const collectors = pickable(detail?.collectors, (c) => String(c.name ?? ""));
  const servers = pickable(detail?.servers, (s) => String(s.name ?? ""));
  const widgets = pickableWidgets(detail?.board);
  const metrics = Array.isArray(detail?.metrics) ? (detail!.metrics as unknown[]).filter((m): m is string => typeof m === "string") : [];
  const code = board.design?.code ?? "";

  const update = (next: SharedBoard) => {
    setBoard(next);
    if (errors) setErrors(boardErrors(next));
  };
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const found = boardErrors(board);
    setErrors(found);
    if (!found) return onSave(board);
    // An unfinished tile of another source project is brought into view.
    const first = Number(Object.keys(found.tiles)[0]);
    const tile = board.tiles[first];
    if (tile && !tileOf(tile, shown, board.projectId)) setShown(tile.projectId || board.projectId);
  };
  const chooseBoardProject = (id: string) => {
    const name = projects.find((p) => p.id === id)?.name ?? id;
    update(bindProject(board, id, name));
    if (id && (!shown || shown === board.projectId)) setShown(id);
  };
  const setTile = (index: number, tile: Tile) => update({ ...board, tiles: board.tiles.map((t, i) => (i === index ? tile : t)) });

  return (
    <form className="cv-be" onSubmit={submit} noValidate>
      <div className="cv-page-head cv-be-head">
        <h1>{board.id ? "编辑看板" : "新建看板"}</h1>
        <span className="cv-be-spacer" />
        <button type="button" className="cv-btn" onClick={onCancel}>
          <ArrowLeft size={15} aria-hidden="true" />
          返回列表
        </button>
      </div>

      <Block>
        <div className="cv-be-row">
          <Field label="架构和任务来源（可选）">
            <select className="cv-select" value={board.projectId} onChange={(e) => chooseBoardProject(e.target.value)}>
              <option value="">自由组合 · 不绑定项目</option>
              {projects.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
            </select>
          </Field>
          <Field label="看板名称" error={errors?.title}>
            <input
              className="cv-input"
              required
              maxLength={TITLE_MAX}
              value={board.title}
              onChange={(e) => update({ ...board, title: e.target.value.slice(0, TITLE_MAX) })}
            />
          </Field>
        </div>
        {board.projectId ? (
          <fieldset className="cv-be-show">
            <legend>展示内容</legend>
            <label className="cv-be-check">
              <input type="checkbox" checked={board.architecture} onChange={(e) => update({ ...board, architecture: e.target.checked })} />
              <span>项目架构图</span>
            </label>
            <label className="cv-be-check">
              <input type="checkbox" checked={board.tasks} onChange={(e) => update({ ...board, tasks: e.target.checked })} />
              <span>业务任务日志</span>
            </label>
            {board.tasks ? (
              <p className="cv-be-note cv-be-warn">持有链接的人可以查看最近 50 条任务的名称、编号、进度、消息和错误。开启日志会更换旧链接。</p>
            ) : null}
          </fieldset>
        ) : null}
      </Block>

      <Block title="选择数据来源" aside={<span className="cv-muted cv-be-count">{selectionLine(board)}</span>}>
        <select className="cv-select cv-be-source" aria-label="数据来源项目" value={shown} onChange={(e) => setShown(e.target.value)}>
          <option value="" disabled>
            选择项目，可依次从多个项目中选取组件
          </option>
          {projects.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
        <p className="cv-be-note">切换数据来源会保留已选组件。也可以直接让 Agent 从不同项目中组合数据、编写整页代码。</p>
        {shown ? (
          source.isError ? (
            <ErrorLine error={source.error} />
          ) : !detail ? (
            <div className="cv-skel" role="status" aria-busy="true" aria-label="正在加载列表" style={{ height: 120, borderRadius: 10 }} />
          ) : (
            <>
              <div className="cv-be-lists">
                <CheckList
                  title="服务可用性 · 近 90 天"
                  items={collectors}
                  chosen={board.collectorIds}
                  onChange={(collectorIds) => update({ ...board, collectorIds })}
                />
                <CheckList
                  title="服务器状态 · IP 已打码"
                  items={servers}
                  chosen={board.serverIds}
                  onChange={(serverIds) => update({ ...board, serverIds })}
                />
                <CheckList
                  title="项目组件 · 近 24 小时"
                  items={widgets}
                  chosen={board.widgetIds}
                  onChange={(widgetIds) => update({ ...board, widgetIds })}
                />
              </div>
              <div className="cv-be-tiles">
                <div className="cv-be-tiles-head">
                  <h3>新增指标组件</h3>
                  <button
                    type="button"
                    className="cv-btn cv-btn-sm"
                    disabled={metrics.length === 0}
                    onClick={() => update({ ...board, tiles: [...board.tiles, newTile(shown, board.projectId)] })}
                  >
                    <Plus size={14} aria-hidden="true" />
                    添加组件
                  </button>
                </div>
                {board.tiles.map((t, i) =>
                  tileOf(t, shown, board.projectId) ? (
                    <TileRow
                      key={i}
                      tile={t}
                      metrics={metrics}
                      errors={errors?.tiles[i]}
                      onChange={(next) => setTile(i, next)}
                      onRemove={() => update({ ...board, tiles: board.tiles.filter((_, j) => j !== i) })}
                    />
                  ) : null,
                )}
              </div>
            </>
          )
        ) : null}
      </Block>

      <Block
        title="自定义看板代码"
        aside={
          <button
            type="button"
            className="cv-btn cv-btn-sm"
            onClick={() => update(withDesign(board, (d) => ({ ...d, code: code ? "" : SAMPLE_CODE })))}
          >
            {code ? "恢复默认布局" : "使用示例代码"}
          </button>
        }
      >
        <p className="cv-be-note">留空使用默认布局。填写 JSX 后，整页内容由代码绘制，保留 Corvane 顶栏。代码随看板公开，请勿包含密钥。</p>
        <textarea
          className="cv-textarea cv-mono cv-be-code"
          aria-label="看板 JSX"
          spellCheck={false}
          rows={code ? 14 : 3}
          placeholder="function Widget({ctx}) { return <h2>{ctx.title}</h2> }"
          value={code}
          onChange={(e) => update(withDesign(board, (d) => ({ ...d, code: e.target.value })))}
        />
        <p className="cv-be-note">ctx.widget 可用字段包括 cards、services、servers、graph 和 logs。支持 React、CSS 和 SVG。</p>
      </Block>

      <Block title="页面外观">
        <div className="cv-be-row">
          <Field label="任务卡片列数">
            <select
              className="cv-select"
              value={taskColumns(board.design)}
              onChange={(e) => update(withDesign(board, (d) => setTaskColumns(d, Number(e.target.value))))}
            >
              <option value={0}>自动适应</option>
              {[1, 2, 3, 4, 5].map((n) => (
                <option key={n} value={n}>
                  {n + " 列"}
                </option>
              ))}
            </select>
          </Field>
          <Field label="最大宽度（px）">
            <input
              className="cv-input"
              type="number"
              min={800}
              max={2400}
              placeholder="1280"
              value={typeof board.design?.width === "number" ? board.design.width : ""}
              onChange={(e) => update(withDesign(board, (d) => setWidth(d, e.target.value)))}
            />
          </Field>
        </div>
        <p className="cv-be-note">也可以让 Agent 调整区块顺序、配色、组件跨度，或为指标编写独立的展示组件。</p>
      </Block>

      <Block>
        <Field label="自定义访问域名（可选）">
          <input
            className="cv-input"
            type="url"
            placeholder="默认使用服务端地址"
            value={board.origin}
            onChange={(e) => update({ ...board, origin: e.target.value })}
          />
        </Field>
        <p className="cv-be-note">
          更换域名会重置链接。请将 /status、/assets/* 和 POST /api/public/status 代理至服务端，关闭接口缓存。嵌入 HTTPS 后台需使用 HTTPS 地址。
        </p>
        <label className="cv-be-check cv-be-enable">
          <input type="checkbox" checked={board.enabled} onChange={(e) => update({ ...board, enabled: e.target.checked })} />
          <span>启用免登录分享</span>
        </label>
      </Block>

      <div className="cv-be-foot">
        <button type="button" className="cv-btn" onClick={onCancel}>
          取消
        </button>
        <button type="submit" className="cv-btn cv-btn-primary" disabled={saving}>
          {board.enabled ? "保存并分享" : "保存草稿"}
        </button>
      </div>
    </form>
  );
}
