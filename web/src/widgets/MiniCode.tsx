// A pinned widget's own tile code, run in the display-code frame at the tile's height.
import { viewOf, type WidgetRecord } from "./model";
import { DisplayCodeFrame } from "./runtime/DisplayCodeFrame";

export const MINI_HEIGHT = 72;

export function MiniCodeView({ widget }: { widget: WidgetRecord }) {
  const code = viewOf(widget).miniCode;
  if (typeof code !== "string" || !code.trim()) return null;
  const unit = widget.config?.unit;
  return (
    <DisplayCodeFrame
      code={code}
      data={widget.data ?? {}}
      title={widget.title ?? ""}
      unit={typeof unit === "string" ? unit : ""}
      height={MINI_HEIGHT}
    />
  );
}
