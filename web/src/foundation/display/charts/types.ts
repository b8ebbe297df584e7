/** One reading: `t` in Unix seconds, `v` the value. */
export type Sample = { t: number; v: number };

export type SeriesKind = "line" | "area" | "bar";

/** A series as drawn; `label` is also its identity within one chart. */
export type ChartSeries = {
  label: string;
  points: Sample[];
  color?: string;
  kind?: SeriesKind;
  /** Bars with the same stack name are stacked; a bar without one stands alone. */
  stack?: string;
  /** "daily" marks a counter that restarts at each UTC+8 midnight. */
  counter?: string;
};

/** The object form of a metric query with display "daily". */
export type DailyUsageSeries = {
  mode: "interval" | "cumulative";
  usageBucketMinutes?: number;
  total: number;
  from: number;
  to: number;
  points: Sample[];
};
