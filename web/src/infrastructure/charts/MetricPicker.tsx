import { useQuery } from "@tanstack/react-query";
import { overviewQuery } from "../../foundation/api/queries";
import { Field } from "../../foundation/display/field";
import { metricNamesQuery } from "./queries";
import "../../foundation/display/charts/charts.css";

/** A metric chosen as a chart input. */
export type MetricInput = { project: string; metric: string; label: string };

type ProjectSummary = { project?: { id?: string; name?: string } };

/** The metric choice's entries: a first line that tells the state, then each name once. */
export function metricChoices(current: string, names: readonly string[] | undefined, state: "loading" | "error" | "ready") {
  const head = state === "loading" ? "读取中…" : state === "error" ? "读取失败" : "选择采集指标";
  const seen = new Set<string>();
  const list: string[] = [];
  for (const n of [current, ...(names ?? [])]) {
    if (!n || seen.has(n)) continue;
    seen.add(n);
    list.push(n);
  }
  return { head, names: list };
}

export function MetricPicker({
  value,
  onChange,
  onRemove,
}: {
  value: MetricInput;
  onChange: (next: MetricInput) => void;
  onRemove: () => void;
}) {
  const overview = useQuery(overviewQuery());
  const names = useQuery(metricNamesQuery(value.project));
  const projects: { id: string; name: string }[] = ((overview.data?.projects ?? []) as ProjectSummary[])
    .map((p) => ({ id: p.project?.id ?? "", name: p.project?.name || p.project?.id || "" }))
    .filter((p) => p.id);
  const state = !value.project ? "ready" : names.isPending ? "loading" : names.isError ? "error" : "ready";
  const choices = metricChoices(value.metric, names.data, state);

  return (
    <div className="cv-metric-picker">
      <Field label="指标所属项目">
        <select className="cv-select" value={value.project} onChange={(e) => onChange({ ...value, project: e.target.value, metric: "" })}>
          <option value="">选择项目</option>
          {value.project && !projects.some((p) => p.id === value.project) ? (
            <option value={value.project}>{value.project}</option>
          ) : null}
          {projects.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
      </Field>
      <Field label="采集指标">
        <select className="cv-select" value={value.metric} onChange={(e) => onChange({ ...value, metric: e.target.value })}>
          <option value="">{choices.head}</option>
          {choices.names.map((n) => (
            <option key={n} value={n}>
              {n}
            </option>
          ))}
        </select>
      </Field>
      <Field label="别名">
        <input className="cv-input" value={value.label} onChange={(e) => onChange({ ...value, label: e.target.value })} />
      </Field>
      <button type="button" className="cv-btn cv-btn-ghost cv-btn-sm cv-metric-picker-remove" onClick={onRemove}>
        移除指标
      </button>
    </div>
  );
}
