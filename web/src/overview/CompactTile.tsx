import type { CSSProperties } from "react";
import { Link } from "react-router";
import { StatusLamp } from "../foundation/display/status";
import { ChangeBadge } from "../infrastructure/charts/ChangeBadge";
import { Sparkline } from "../foundation/display/charts/Sparkline";
import { MiniCodeView } from "../widgets/MiniCode";
import { tileModel, tileSecondary, type TileModel, type Tone } from "./tiles";
import type { WidgetRecord } from "./types";

const toneColor = (tone: Tone) => (tone ? `var(--${tone})` : undefined);

function Secondary({ model, widget }: { model: TileModel; widget: WidgetRecord }) {
  if (widget.type === "stat") {
    const d = widget.data ?? {};
    return <ChangeBadge value={d.value} previous={d.previous} invert={!!widget.config?.invert} />;
  }
  if (model.bar) {
    return (
      <span className="cv-tile-bar" aria-hidden="true">
        <i style={{ width: `${model.bar.percent}%`, background: toneColor(model.bar.tone) }} />
      </span>
    );
  }
  if (model.lamps.length) {
    return (
      <span className="cv-tile-lamps">
        {model.lamps.map((s, i) => (
          <StatusLamp key={i} status={s} />
        ))}
      </span>
    );
  }
  if (!model.lines.length) return null;
  return (
    <span className="cv-tile-lines">
      {model.lines.map((l, i) => (
        <span key={i} style={{ color: toneColor(l.tone ?? null) }}>
          {l.text}
        </span>
      ))}
    </span>
  );
}

/** A pinned widget inside a project lane; the whole tile leads to the project. */
export function CompactTile({ widget, to, color }: { widget: WidgetRecord; to: string; color: string }) {
  const model = tileModel(widget);
  const show = tileSecondary(model);
  const value = (
    <div className="cv-tile-value cv-num" style={{ color: toneColor(model.tone) }}>
      {model.value}
      {model.unit ? <small>{model.unit}</small> : null}
    </div>
  );
  return (
    <Link to={to} className="cv-tile" data-type={widget.type} style={{ "--tile": color } as CSSProperties}>
      <div className="cv-tile-title" title={model.title}>
        {model.title}
      </div>
      {model.miniCode ? (
        <div className="cv-tile-mini">
          <MiniCodeView widget={widget} />
        </div>
      ) : (
        <>
          {value}
          {show.spark ? <Sparkline points={model.spark} height={26} color={color} /> : null}
          {show.secondary ? (
            <div className="cv-tile-sub">
              <Secondary model={model} widget={widget} />
            </div>
          ) : null}
        </>
      )}
    </Link>
  );
}
