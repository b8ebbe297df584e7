import { createElement, memo, useId, useLayoutEffect, useRef, type ReactElement, type ReactNode, type FocusEvent as ReactFocusEvent, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent } from "react";
import { GitBranch } from "lucide-react";
import { kindName, providerName } from "../../foundation/display/labels";
import { statusLevel } from "../../foundation/display/status";
import { percentText, TinyMeter, UsageMeter } from "../charts";
import { ContainerStats } from "../monitoring/ContainerStats";
import { hasContainerReadings } from "../monitoring/usage";
import { KindIcon, kindShapes } from "../resources/KindIcon";
import type { GitLink, ServerReadings } from "./cards";
import type { MapFrame, MapLayout, PlacedEdge, PlacedNode } from "./types";

/** Everything a card shows, worked out before drawing. */
export type CardView = {
  id: string;
  kind: string;
  kindText: string;
  label: string;
  caption: string;
  tooltip: string;
  lamp: string | null;
  readings: boolean;
  values?: Record<string, number | null | undefined>;
  height: number;
  git: GitLink[];
  marked: boolean;
  /** Wall cards of a single project link to it. */
  href?: string;
  projectIds: string[];
};

export type FrameView = {
  key: string;
  title: string;
  readings: ServerReadings | null;
  /** Provider frames: kind icon and "provider · kind". */
  kind?: string;
};

export type SheetHandlers = {
  open?: (id: string) => void;
  /** Follows a card's link inside the page. */
  go?: (href: string) => void;
  openServer?: (serverId: string) => void;
  preview?: (projectIds: string[] | null) => void;
};

type DiskLike = { mount?: string; device?: string; pct?: number };

function frameHead(frame: MapFrame, view: FrameView, button: boolean, icons: Map<string, ReactElement>) {
  if (frame.kind === "provider") {
    const [kind, ...rest] = frame.ref.split(":");
    return (
      <div className="cv-map-frame-head cv-map-frame-head-provider">
        {icons.get(kind) ?? <KindIcon kind={kind} size={13} />}
        <span>
          {providerName(rest.join(":"))} · {kindName(kind)}
        </span>
      </div>
    );
  }
  const r = view.readings;
  const v = r?.values;
  const title = <span className="cv-map-frame-title">{view.title}</span>;
  const meters =
      v && typeof v.mem_pct === "number" ? (
        <span className="cv-map-frame-meters">
          <TinyMeter name="CPU" value={v.cpu_pct} color="var(--s1)" />
          <TinyMeter name="内存" value={v.mem_pct} color="var(--s2)" />
          <span className="cv-tiny-meter" title={"存储 " + percentText(v.disk_pct)}>
            <span className="cv-tiny-meter-head">
              <span>存储</span>
              <b>{percentText(v.disk_pct)}</b>
            </span>
            {r!.disks.length ? (
              (r!.disks as DiskLike[]).map((d, i) => (
                <span key={i} className="cv-map-frame-disk" title={[d.device, d.mount, percentText(d.pct)].filter(Boolean).join(" · ")}>
                  <span className="cv-map-frame-disk-name">{d.mount || d.device || ""}</span>
                  <UsageMeter value={d.pct} label={(d.mount ?? "") + " 使用率"} color="var(--s3)" />
                </span>
              ))
            ) : (
              <UsageMeter value={v.disk_pct} label="总存储使用率" color="var(--s3)" />
            )}
          </span>
        </span>
      ) : (
        <span className="cv-map-frame-none">未采集</span>
      );
  if (button && r) {
    return (
      <button type="button" className="cv-map-frame-head cv-map-frame-btn" style={{ height: frame.header }} title={view.title}>
        {title}
        {meters}
      </button>
    );
  }
  return (
    <div className="cv-map-frame-head" style={{ height: frame.header }}>
      {title}
      {meters}
    </div>
  );
}

// A sheet draws hundreds of cards but only a few kinds: each kind's icon is drawn once as a
// symbol and every card points at it, a fraction of the elements and of the rendering work.
function KindSymbols({ ids }: { ids: Map<string, string> }) {
  return (
    <svg className="cv-map-symbols" width="0" height="0" aria-hidden="true">
      <defs>
        {[...ids].map(([kind, id]) => {
          // Drawn from the icon's shapes as plain elements: the icon component's own machinery
          // costs more than the rest of the symbols together on a sheet's first draw.
          const shapes = kindShapes(kind);
          return shapes ? (
            <symbol key={id} id={id} viewBox="0 0 24 24">
              <g fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round">
                {shapes.map(([tag, attrs], i) => createElement(tag, { ...attrs, key: i }))}
              </g>
            </symbol>
          ) : (
            <symbol key={id} id={id} viewBox="0 0 13 13">
              <KindIcon kind={kind} size={13} />
            </symbol>
          );
        })}
      </defs>
    </svg>
  );
}

// Most cards of a big sheet have no readings yet: one shared element says so.
const NO_READINGS = <span className="cv-mon-none">未采集</span>;

/** A card's top, centred in its row, and the class of its width. */
function cardPlace(node: PlacedNode, view: CardView, nodeHeight: number) {
  const top = node.y + ((nodeHeight || node.h) - view.height) / 2;
  const size = node.w < 170 ? (view.height >= 120 ? " cv-map-card-narrow" : " cv-map-card-slim") : "";
  return { top, size };
}

// One plain function per card rather than a component: a sheet holds hundreds of them, and
// their handlers live once on the sheet (see `sheetEvents`) instead of on every card. A card
// is itself the button (or link) that opens it; only cards with Git links, which cannot sit
// inside a button, keep a hit area of their own under their texts.
function card(node: PlacedNode, view: CardView, nodeHeight: number, interactive: boolean, kind: ReactElement) {
  const { top, size } = cardPlace(node, view, nodeHeight);
  const style = { left: node.x, top, width: node.w, height: view.height };
  const marked = view.marked ? "true" : undefined;
  const lamp = view.lamp ? <span className="cv-lamp" data-level={statusLevel(view.lamp)} aria-hidden="true" /> : null;
  const label = <span className="cv-map-card-label">{view.label}</span>;
  const caption = view.caption ? <span className="cv-map-card-caption">{view.caption}</span> : null;
  const readings = !view.readings ? null : hasContainerReadings(view.values) ? <ContainerStats values={view.values} /> : NO_READINGS;
  if (view.git.length === 0) {
    const props = {
      key: view.id,
      className: (interactive ? "cv-map-card cv-map-hit" : "cv-map-card") + (view.readings ? " cv-map-card-readings" : "") + size,
      "data-node": view.id,
      "data-marked": marked,
      style,
      title: view.tooltip,
    };
    if (!interactive) return createElement("div", props, kind, view.kindText, lamp, label, caption, readings);
    const hit = view.href ? { href: view.href, draggable: false, "aria-label": view.label } : { type: "button", "aria-label": view.label };
    return createElement(view.href ? "a" : "button", Object.assign(props, hit), kind, view.kindText, lamp, label, caption, readings);
  }
  const single = view.git.length === 1 && node.w > 150;
  const hit = !interactive ? null : view.href ? (
    <a className="cv-map-hit" href={view.href} draggable={false} aria-label={view.label} title={view.tooltip} />
  ) : (
    <button type="button" className="cv-map-hit" aria-label={view.label} title={view.tooltip} />
  );
  return (
    <div
      key={view.id}
      className={"cv-map-card" + (view.readings ? " cv-map-card-readings" : "") + size}
      data-node={view.id}
      data-marked={marked}
      style={style}
      title={interactive ? undefined : view.tooltip}
    >
      {hit}
      <span className="cv-map-card-head">
        {kind}
        {view.kindText}
        {view.git.map((g) => (
          <a
            key={g.href + g.label}
            className="cv-map-git"
            href={g.href}
            target="_blank"
            rel="noopener noreferrer"
            aria-label={g.label}
            title={g.title}
            draggable={false}
          >
            <GitBranch size={12} aria-hidden="true" />
            {single ? <span>{g.branch}</span> : null}
          </a>
        ))}
        {lamp}
      </span>
      {label}
      {caption}
      {readings}
    </div>
  );
}

/** A card with neither readings to draw nor Git links holds only text: its markup as written by `card`. */
function plainCardMarkup(node: PlacedNode, view: CardView, nodeHeight: number, interactive: boolean, symbol: string): string {
  const { top, size } = cardPlace(node, view, nodeHeight);
  const cls = (interactive ? "cv-map-card cv-map-hit" : "cv-map-card") + (view.readings ? " cv-map-card-readings" : "") + size;
  const tag = !interactive ? "div" : view.href ? "a" : "button";
  let out = `<${tag} class="${cls}" data-node="${escapeMarkup(view.id)}"${view.marked ? ' data-marked="true"' : ""}`;
  out += ` style="left:${node.x}px;top:${top}px;width:${node.w}px;height:${view.height}px" title="${escapeMarkup(view.tooltip)}"`;
  if (interactive) {
    out += view.href ? ` href="${escapeMarkup(view.href)}" draggable="false"` : ' type="button"';
    out += ` aria-label="${escapeMarkup(view.label)}"`;
  }
  out += `><svg class="cv-map-kind-icon" aria-hidden="true"><use href="#${symbol}"></use></svg>${escapeMarkup(view.kindText)}`;
  if (view.lamp) out += `<span class="cv-lamp" data-level="${escapeMarkup(statusLevel(view.lamp))}" aria-hidden="true"></span>`;
  out += `<span class="cv-map-card-label">${escapeMarkup(view.label)}</span>`;
  if (view.caption) out += `<span class="cv-map-card-caption">${escapeMarkup(view.caption)}</span>`;
  if (view.readings) out += '<span class="cv-mon-none">未采集</span>';
  return out + `</${tag}>`;
}

/** Clicks, pointing and focus of every card and frame, heard once on the sheet. */
function sheetEvents(cards: Map<string, CardView>, handlers: SheetHandlers, pointedRef: { current: CardView | undefined }) {
  const { open, openServer, go, preview } = handlers;
  const cardOf = (el: EventTarget | null) => {
    const hit = el instanceof Element ? el.closest(".cv-map-hit") : null;
    const id = hit?.closest(".cv-map-card")?.getAttribute("data-node");
    return id ? cards.get(id) : undefined;
  };
  return {
    onClick(e: ReactMouseEvent) {
      const target = e.target as Element;
      const frame = target.closest?.(".cv-map-frame-btn")?.parentElement?.getAttribute("data-frame");
      if (frame) return openServer?.(frame);
      const view = cardOf(target);
      if (!view) return;
      if (!view.href) return open?.(view.id);
      // A plain click follows the link inside the page; modified ones are the browser's.
      if (e.button !== 0 || e.metaKey || e.altKey || e.ctrlKey || e.shiftKey || !go) return;
      e.preventDefault();
      go(view.href);
    },
    onPointerOver: preview
      ? (e: ReactPointerEvent) => {
          const view = cardOf(e.target);
          // Cards are drawn again with fresh views when the preview marks them: compare by id.
          if (!view || view.id === pointedRef.current?.id || e.pointerType === "touch") return;
          pointedRef.current = view;
          preview(view.projectIds);
        }
      : undefined,
    onPointerOut: preview
      ? (e: ReactPointerEvent) => {
          const pointed = pointedRef.current;
          if (!pointed || cardOf(e.relatedTarget)?.id === pointed.id) return;
          pointedRef.current = undefined;
          preview(null);
        }
      : undefined,
    onFocus: preview
      ? (e: ReactFocusEvent) => {
          const view = cardOf(e.target);
          if (view) preview(view.projectIds);
        }
      : undefined,
    onBlur: preview
      ? (e: ReactFocusEvent) => {
          if (cardOf(e.target)) preview(null);
        }
      : undefined,
  };
}

/** The sheet: frames, then wires, then cards. Drawn once per layout; pan and zoom never touch it. */
export const MapSheet = memo(function MapSheet({
  layout,
  cards,
  frames,
  handlers,
  interactive,
}: {
  layout: MapLayout;
  cards: Map<string, CardView>;
  frames: Map<string, FrameView>;
  handlers: SheetHandlers;
  interactive: boolean;
}) {
  const uid = useId().replace(/[^a-zA-Z0-9_-]/g, "");
  const pointed = useRef<CardView | undefined>(undefined);
  const arrow = "cvmap" + uid + "-a";
  const arrowHot = "cvmap" + uid + "-h";
  const plain: PlacedEdge[] = [];
  const marked: PlacedEdge[] = [];
  for (const e of layout.edges) (cards.get(e.from)?.marked && cards.get(e.to)?.marked ? marked : plain).push(e);
  // Each kind's icon: a symbol drawn once, and one element pointing at it that every card shares.
  const symbols = new Map<string, string>();
  const icons = new Map<string, ReactElement>();
  for (const view of cards.values()) {
    if (symbols.has(view.kind)) continue;
    const id = `cvmap${uid}-k${symbols.size}`;
    symbols.set(view.kind, id);
    icons.set(
      view.kind,
      <svg className="cv-map-kind-icon" aria-hidden="true">
        <use href={"#" + id} />
      </svg>,
    );
  }
  const serverButtons = interactive && !!handlers.openServer;
  // Most frames are a server without readings: the frame is its own header then.
  let bareFrames = "";
  const richFrames: { f: MapFrame; view: FrameView }[] = [];
  for (const f of layout.frames) {
    const view = frames.get(f.key) ?? { key: f.key, title: "", readings: null };
    if (f.kind !== "provider" && !view.readings) bareFrames += bareFrameMarkup(f, view.title);
    else richFrames.push({ f, view });
  }
  // Cards that hold only text are written as markup, a run of them at a time, so that the
  // cards keep their order (and the keyboard's) among those drawn as elements. Cards whose marks
  // follow the pointer stay elements: a changed run is written anew and would lose focus.
  const asMarkup = !handlers.preview;
  const drawn: ReactNode[] = [];
  let run = "";
  const endRun = () => {
    if (run) drawn.push(<div key={"m" + drawn.length} className="cv-map-cards" dangerouslySetInnerHTML={{ __html: run }} />);
    run = "";
  };
  for (const n of layout.nodes) {
    const view = cards.get(n.id);
    if (!view) continue;
    if (asMarkup && view.git.length === 0 && !(view.readings && hasContainerReadings(view.values))) {
      run += plainCardMarkup(n, view, layout.nodeHeight, interactive, symbols.get(view.kind)!);
      continue;
    }
    endRun();
    drawn.push(card(n, view, layout.nodeHeight, interactive, icons.get(view.kind)!));
  }
  endRun();
  // A run written anew takes the focused card with it: the card of the same id takes the focus back.
  const sheetRef = useRef<HTMLDivElement>(null);
  const focused = sheetRef.current?.contains(document.activeElement) ? document.activeElement!.closest(".cv-map-card")?.getAttribute("data-node") : null;
  useLayoutEffect(() => {
    const sheet = sheetRef.current;
    if (!focused || !sheet || sheet.contains(document.activeElement)) return;
    for (const el of sheet.querySelectorAll<HTMLElement>(".cv-map-hit")) {
      if (el.closest(".cv-map-card")?.getAttribute("data-node") === focused) return el.focus({ preventScroll: true });
    }
  });
  return (
    <div ref={sheetRef} className="cv-map-sheet" style={{ width: layout.width, height: layout.height }} {...(interactive ? sheetEvents(cards, handlers, pointed) : null)}>
      <KindSymbols ids={symbols} />
      {layout.headings.map((h) => (
        <div key={h.title} className="cv-map-heading" style={{ left: h.x, width: h.w }}>
          {h.title}
        </div>
      ))}
      {layout.frames.some((f) => f.outline) ? (
        <svg className="cv-map-outlines" width={layout.width} height={layout.height} aria-hidden="true">
          {layout.frames
            .filter((f) => f.outline)
            .map((f) => (
              <path key={f.key} d={f.outline} className="cv-map-outline" />
            ))}
        </svg>
      ) : null}
      {/* Frames without readings hold only text: written as one piece of markup, like the wires. */}
      {bareFrames ? <div className="cv-map-frames" dangerouslySetInnerHTML={{ __html: bareFrames }} /> : null}
      {richFrames.map(({ f, view }) => (
        <div
          key={f.key}
          className={`cv-map-frame cv-map-frame-${f.kind}${f.outline ? " cv-map-frame-stepped" : ""}`}
          data-frame={f.ref}
          style={{ left: f.x, top: f.y, width: f.w, height: f.h }}
        >
          {frameHead(f, view, serverButtons && f.kind === "server", icons)}
        </div>
      ))}
      <svg className="cv-map-wires" width={layout.width} height={layout.height}>
        <defs>
          <marker id={arrow} viewBox="0 0 8 8" refX="7" refY="4" markerWidth="6" markerHeight="6" orient="auto">
            <path d="M0 0.5 L8 4 L0 7.5 z" className="cv-map-arrow" />
          </marker>
          <marker id={arrowHot} viewBox="0 0 8 8" refX="7" refY="4" markerWidth="6" markerHeight="6" orient="auto">
            <path d="M0 0.5 L8 4 L0 7.5 z" className="cv-map-arrow cv-map-arrow-hot" />
          </marker>
        </defs>
        {/* The arrow head is inherited from the group; wires between marked cards come last, on top. */}
        <g markerEnd={`url(#${arrow})`} dangerouslySetInnerHTML={{ __html: wiresMarkup(plain) }} />
        {marked.length ? (
          <g className="cv-map-wires-hot" markerEnd={`url(#${arrowHot})`} dangerouslySetInnerHTML={{ __html: wiresMarkup(marked) }} />
        ) : null}
      </svg>
      {drawn}
    </div>
  );
});

const ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
const UNSAFE = /[&<>"']/;
const escapeMarkup = (text: string) => (UNSAFE.test(text) ? text.replace(/[&<>"']/g, (c) => ESCAPES[c]) : text);

function bareFrameMarkup(f: MapFrame, title: string): string {
  const cls = `cv-map-frame cv-map-frame-${f.kind}${f.outline ? " cv-map-frame-stepped" : ""} cv-map-frame-bare`;
  const style = `left:${f.x}px;top:${f.y}px;width:${f.w}px;height:${f.h}px`;
  return `<div class="${escapeMarkup(cls)}" data-frame="${escapeMarkup(f.ref)}" style="${style}"><span class="cv-map-frame-title">${escapeMarkup(title)}</span>未采集</div>`;
}

// Wires are hundreds of plain paths that only change with the layout or the marks: written
// as one piece of markup, they cost the renderer one element instead of one per wire.
function wiresMarkup(edges: readonly PlacedEdge[]): string {
  let out = "";
  for (const e of edges) {
    out += `<path d="${escapeMarkup(e.d)}" class="cv-map-wire" data-from="${escapeMarkup(e.from)}" data-to="${escapeMarkup(e.to)}"`;
    out += e.label ? `><title>${escapeMarkup(e.label)}</title></path>` : "/>";
  }
  return out;
}
