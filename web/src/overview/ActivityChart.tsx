import { useMemo, useState } from "react";
import { BarChart3, LineChart } from "lucide-react";
import { curveWord } from "../foundation/display/format";
import { TimeChart, type ChartSeries, type Sample } from "../infrastructure/charts";
import { chartWindow, rangeChoiceLabel, rangeChoices, windowStart } from "./mainChart";
import { activityHistogram } from "./rules";
import type { ActivityItem, WidgetRecord } from "./types";

const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);

function RangeSwitch({ choices, value, onChange }: { choices: number[]; value: number; onChange: (h: number) => void }) {
  if (choices.length < 2) return null;
  return (
    <div className="cv-seg" role="group" aria-label="时间范围">
      {choices.map((h) => (
        <button key={h} type="button" aria-pressed={h === value} onClick={() => onChange(h)}>
          {rangeChoiceLabel(h)}
        </button>
      ))}
    </div>
  );
}

const within = (points: Sample[], start: number) => points.filter((p) => p.t >= start);

/** The overview's chart when the usage trend does not apply: the first chart widget, or the activity histogram. */
export function ActivityChart({ widget, activity, nowSec }: { widget: WidgetRecord | null; activity: ActivityItem[] | undefined; nowSec: number }) {
  const config = (widget?.config ?? {}) as Record<string, any>;
  const data = (widget?.data ?? {}) as Record<string, any>;
  const win = widget ? chartWindow(data, nowSec) : { from: nowSec - 86_400, to: nowSec, hours: 24 };
  const choices = rangeChoices(win.hours);
  const [chosen, setChosen] = useState<number | null>(null);
  const hours = chosen !== null && choices.includes(chosen) ? chosen : win.hours;
  const bucket = widget ? num(data.usageBucketMinutes) : undefined;
  const start = windowStart(win.to, hours, bucket);

  const series: ChartSeries[] = useMemo(() => {
    if (!widget) return [{ label: "动态", points: activityHistogram(activity, nowSec) }];
    const list: any[] = Array.isArray(data.series) ? data.series : [];
    const own: any[] = Array.isArray(config.series) ? config.series : [];
    return list.map((s, i) => {
      // A series' own kind, stack and counter may sit in the answer or only in the widget's configuration.
      const cfg = own.find((c) => c?.metric && c.metric === s?.metric) ?? own[i] ?? {};
      const pick = (key: string) => (typeof s?.[key] === "string" && s[key] ? s[key] : typeof cfg?.[key] === "string" && cfg[key] ? cfg[key] : undefined);
      const kind = pick("kind");
      return {
        label: String(s?.label ?? s?.metric ?? `#${i + 1}`),
        points: Array.isArray(s?.points) ? s.points : [],
        color: pick("color"),
        kind: kind === "line" || kind === "area" || kind === "bar" ? kind : undefined,
        stack: pick("stack"),
        counter: pick("counter"),
      };
    });
  }, [widget, data.series, config.series, activity, nowSec]);
  const shown = useMemo(() => series.map((s) => ({ ...s, points: within(s.points, start) })), [series, start]);

  return (
    <div className="cv-ov-chart">
      <header className="cv-ov-panel-head">
        <h2>
          {widget ? <LineChart size={16} aria-hidden="true" /> : <BarChart3 size={16} aria-hidden="true" />}
          {widget ? widget.title : "近期动态分布"}
          {widget && data.usageCurve ? <span className="cv-ov-sub">{curveWord(data.usageCurve, num(data.usageBucketMinutes))}</span> : null}
        </h2>
        {!widget ? <span className="cv-ov-sub">按最近 {(activity ?? []).length} 条动态统计</span> : null}
        <span className="cv-ov-spacer" />
        <RangeSwitch choices={choices} value={hours} onChange={setChosen} />
      </header>
      <TimeChart
        series={shown}
        kind={widget ? (config.kind === "line" || config.kind === "bar" ? config.kind : "area") : "bar"}
        unit={widget ? (config.unit ?? "") : "条"}
        decimals={widget ? num(config.decimals) : 0}
        height={widget ? (num(config.height) ?? 213) : 213}
        from={start}
        to={win.to}
        bucketMinutes={bucket}
      />
    </div>
  );
}
