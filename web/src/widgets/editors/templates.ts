// Starting points for display code; each is a complete `Widget` over `ctx`.

const chart = (kind: string, height: number) => `function Widget({ ctx }) {
  return <ctx.TimeChart series={ctx.lines} kind="${kind}" unit={ctx.unit} height={ctx.height || ${height}} />;
}
`;

const STACKED = `function Widget({ ctx }) {
  const rows = ctx.usage.groups.length ? ctx.usage.groups : ctx.lines;
  const series = rows.map((r) => ({ label: r.label, points: r.points, kind: "bar", stack: "total" }));
  return <ctx.TimeChart series={series} kind="bar" unit={ctx.unit} height={ctx.height || 220} />;
}
`;

const COMBO = `function Widget({ ctx }) {
  const rows = ctx.usage.groups.length ? ctx.usage.groups : ctx.lines;
  const series = rows.map((r, i) =>
    i === 1 && !ctx.usage.total
      ? { label: r.label, points: r.points, kind: "line" }
      : { label: r.label, points: r.points, kind: "bar", stack: "total" },
  );
  if (ctx.usage.trend) {
    series.push({ label: ctx.usage.trend.label, points: ctx.usage.trend.points, kind: "line", color: ctx.theme.series[0] });
  }
  return <ctx.TimeChart series={series} kind="bar" unit={ctx.unit} height={ctx.height || 230} />;
}
`;

const NUMBER = `function Widget({ ctx }) {
  const first = ctx.lines[0];
  const points = first ? first.points : [];
  const value = points.length ? points[points.length - 1].v : ctx.widget.value;
  return (
    <div style={{ display: "grid", gap: 6 }}>
      <div style={{ fontSize: 32, fontWeight: 600, lineHeight: 1.15 }}>
        {ctx.fmt(value)}
        <span style={{ marginLeft: 4, fontSize: 14, color: "var(--muted)" }}>{ctx.unit}</span>
      </div>
      <ctx.Sparkline points={points} height={48} />
    </div>
  );
}
`;

const GAUGE = `function Widget({ ctx }) {
  const first = ctx.lines[0];
  const points = first ? first.points : [];
  const value = points.length ? points[points.length - 1].v : ctx.widget.value;
  return <ctx.Gauge value={value} unit={ctx.unit} label={ctx.title} max={100} />;
}
`;

const LIST = `function Widget({ ctx }) {
  const w = ctx.widget;
  const entries = [w.rows, w.items, w.tasks, w.alerts, w.resources].find((x) => Array.isArray(x)) || ctx.lines;
  return (
    <div className="rows">
      {entries.map((e, i) => {
        const points = Array.isArray(e.points) ? e.points : [];
        const left = e.label ?? e.title ?? e.name ?? i + 1;
        const right = e.value ?? e.status ?? e.kind ?? (points.length ? points[points.length - 1].v : "");
        return (
          <div className="row" key={i}>
            <span>{left}</span>
            <span className="mono">{typeof right === "number" ? ctx.fmt(right) : String(right)}</span>
          </div>
        );
      })}
    </div>
  );
}
`;

export const TEMPLATES: { name: string; code: string }[] = [
  { name: "折线图", code: chart("line", 210) },
  { name: "面积图", code: chart("area", 210) },
  { name: "柱状图", code: chart("bar", 210) },
  { name: "堆叠柱图", code: STACKED },
  { name: "柱线组合", code: COMBO },
  { name: "数字卡片", code: NUMBER },
  { name: "仪表盘", code: GAUGE },
  { name: "明细列表", code: LIST },
];
