// A board of 12 custom widgets: time from the first render until every frame reported its
// first result. The runtime chunk arrives on demand, as on a real board. "?guards=off" runs the
// same board without the display code's time guards, for their cost.
import { createRoot } from "react-dom/client";
import { DisplayCodeFrame } from "../../src/widgets/runtime/DisplayCodeFrame";
import { now } from "./measure";

const CODE = `function Widget({ ctx }) {
  const paid = ctx.metric("paid_users") ?? 1284;
  const trial = ctx.metric("trial_users") ?? 9311;
  const rate = trial ? (paid / trial) * 100 : 0;
  return (
    <div style={{ display: "grid", gap: 8 }}>
      <div style={{ fontSize: 30, fontWeight: 700 }}>{ctx.fmt(rate, 1)}%</div>
      <div style={{ color: "var(--muted)" }}>付费 {ctx.fmt(paid)} / 试用 {ctx.fmt(trial)}</div>
      <ctx.Sparkline points={ctx.series("visits")} height={40} />
    </div>
  );
}`;

const unguarded = new URLSearchParams(location.search).get("guards") === "off";

const START = 1_700_000_000;
const data = (k: number) => ({
  series: { visits: Array.from({ length: 96 }, (_, i) => ({ t: START + i * 300, v: 200 + 50 * Math.sin(i / 9 + k) })) },
});

(window as any).benchWidgets = () =>
  new Promise<{ ms: number; errors: string[] }>((resolve) => {
    const errors: string[] = [];
    let left = 12;
    const t0 = now();
    const done = (error: string) => {
      if (error) errors.push(error);
      if (--left === 0) resolve({ ms: now() - t0, errors });
    };
    createRoot(document.getElementById("root")!).render(
      <div style={{ display: "grid", gridTemplateColumns: "repeat(4, 300px)", gap: 12 }}>
        {Array.from({ length: 12 }, (_, k) => (
          <DisplayCodeFrame key={k} code={CODE} data={data(k)} title={"组件 " + (k + 1)} onResult={done} unguarded={unguarded} />
        ))}
      </div>,
    );
  });
