// The overview's usage trend. This entry point shows the data it is given, simply:
// the breakdown's buckets stacked by project, else the widget's series.
import { useMemo } from "react";
import { ChartNoAxesCombined } from "lucide-react";
import { curveWord } from "../foundation/display/format";
import { TimeChart, type ChartSeries } from "../infrastructure/charts";
import type { ProjectSummary, WidgetRecord } from "./types";

export type UsageTrendPanelProps = { widget: WidgetRecord; projects: readonly ProjectSummary[] };

type Source = { project?: string; label?: string; values?: (number | null)[] };

const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);

export function usageBars(data: Record<string, any>, projects: readonly ProjectSummary[]): ChartSeries[] {
  const b = data.breakdown;
  const step = num(b?.step);
  const from = num(b?.from);
  const sources: Source[] = Array.isArray(b?.sources) ? b.sources : [];
  if (!step || from === undefined || !sources.length) return [];
  const origin = step === 86_400 ? from : from - (from % step);
  const groups = new Map<string, { label: string; values: number[] }>();
  for (const s of sources) {
    const id = s.project ?? "";
    const name = projects.find((p) => p.project?.id === id)?.project?.name || s.label || id;
    const g = groups.get(id) ?? { label: name, values: [] };
    (s.values ?? []).forEach((v, i) => {
      g.values[i] = (g.values[i] ?? 0) + (typeof v === "number" && Number.isFinite(v) ? v : 0);
    });
    groups.set(id, g);
  }
  return [...groups.values()].map((g, i) => ({
    label: g.label,
    kind: "bar" as const,
    stack: "usage",
    color: `var(--s${(i % 8) + 1})`,
    points: Array.from({ length: g.values.length }, (_, k) => ({ t: origin + k * step + step / 2, v: g.values[k] ?? 0 })),
  }));
}

export function UsageTrendPanel({ widget, projects }: UsageTrendPanelProps) {
  const config = (widget.config ?? {}) as Record<string, any>;
  const data = (widget.data ?? {}) as Record<string, any>;
  const bars = useMemo(() => usageBars(data, projects), [data, projects]);
  const lines: ChartSeries[] = useMemo(
    () =>
      (Array.isArray(data.series) ? data.series : []).map((s: any, i: number) => ({
        label: String(s?.label ?? s?.metric ?? `#${i + 1}`),
        points: Array.isArray(s?.points) ? s.points : [],
      })),
    [data.series],
  );
  const series = bars.length ? bars : lines;
  const empty = !series.some((s) => s.points.length);
  return (
    <div className="cv-ov-chart">
      <header className="cv-ov-panel-head">
        <h2>
          <ChartNoAxesCombined size={16} aria-hidden="true" />
          {widget.title}
          {data.usageCurve ? <span className="cv-ov-sub">{curveWord(data.usageCurve, num(data.usageBucketMinutes))}</span> : null}
        </h2>
      </header>
      {empty ? (
        <div className="cv-ov-chart-empty">该时段暂无用量记录</div>
      ) : (
        <TimeChart
          series={series}
          kind={bars.length ? "bar" : config.kind === "line" ? "line" : "area"}
          unit={config.unit ?? ""}
          decimals={num(config.decimals)}
          height={num(config.view?.height) ?? 213}
          from={num(data.breakdown?.from) ?? num(data.from)}
          to={num(data.breakdown?.to) ?? num(data.to)}
        />
      )}
    </div>
  );
}
