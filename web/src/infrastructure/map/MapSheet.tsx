import { memo, useId, type PointerEvent as ReactPointerEvent } from "react";
import { Link } from "react-router";
import { GitBranch } from "lucide-react";
import { kindName, providerName } from "../../foundation/display/labels";
import { StatusLamp } from "../../foundation/display/status";
import { percentText, TinyMeter, UsageMeter } from "../charts";
import { ContainerStats } from "../monitoring/ContainerStats";
import { KindIcon } from "../resources/KindIcon";
import type { GitLink, ServerReadings } from "./cards";
import type { MapFrame, MapLayout, PlacedNode } from "./types";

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
  openServer?: (serverId: string) => void;
  preview?: (projectIds: string[] | null) => void;
};

type DiskLike = { mount?: string; device?: string; pct?: number };

function FrameHead({ frame, view, onOpen }: { frame: MapFrame; view: FrameView; onOpen?: () => void }) {
  if (frame.kind === "provider") {
    const [kind, ...rest] = frame.ref.split(":");
    return (
      <div className="cv-map-frame-head cv-map-frame-head-provider">
        <KindIcon kind={kind} size={13} />
        <span>
          {providerName(rest.join(":"))} · {kindName(kind)}
        </span>
      </div>
    );
  }
  const r = view.readings;
  const v = r?.values;
  const body = (
    <>
      <span className="cv-map-frame-title">{view.title}</span>
      {v && typeof v.mem_pct === "number" ? (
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
      )}
    </>
  );
  if (onOpen && r) {
    return (
      <button type="button" className="cv-map-frame-head cv-map-frame-btn" style={{ height: frame.header }} onClick={onOpen} title={view.title}>
        {body}
      </button>
    );
  }
  return (
    <div className="cv-map-frame-head" style={{ height: frame.header }}>
      {body}
    </div>
  );
}

// A sheet draws hundreds of cards but only a few kinds: each kind's icon is drawn once as a
// symbol and every card points at it, a fraction of the elements and of the rendering work.
function KindSymbols({ ids }: { ids: Map<string, string> }) {
  return (
    <svg className="cv-map-symbols" width="0" height="0" aria-hidden="true">
      <defs>
        {[...ids].map(([kind, id]) => (
          <symbol key={id} id={id} viewBox="0 0 13 13">
            <KindIcon kind={kind} size={13} />
          </symbol>
        ))}
      </defs>
    </svg>
  );
}

function Card({ node, view, nodeHeight, handlers, interactive, icon }: { node: PlacedNode; view: CardView; nodeHeight: number; handlers: SheetHandlers; interactive: boolean; icon: string }) {
  const rowHeight = nodeHeight || node.h;
  const top = node.y + (rowHeight - view.height) / 2;
  const preview = handlers.preview;
  const enter = preview
    ? (e: ReactPointerEvent) => {
        if (e.pointerType !== "touch") preview(view.projectIds);
      }
    : undefined;
  const leave = preview ? () => preview(null) : undefined;
  const common = {
    className: "cv-map-hit",
    "aria-label": view.label,
    title: view.tooltip,
    onPointerEnter: enter,
    onPointerLeave: leave,
    onFocus: preview ? () => preview(view.projectIds) : undefined,
    onBlur: leave,
  };
  let hit = null;
  if (interactive) {
    hit = view.href ? (
      <Link to={view.href} draggable={false} {...common} />
    ) : (
      <button type="button" {...common} onClick={() => handlers.open?.(view.id)} />
    );
  }
  const single = view.git.length === 1 && node.w > 150;
  return (
    <div
      className={`cv-map-card${view.readings ? " cv-map-card-readings" : ""}${node.w < 170 ? (view.height >= 120 ? " cv-map-card-narrow" : " cv-map-card-slim") : ""}`}
      data-node={view.id}
      data-kind={view.kind}
      data-marked={view.marked ? "true" : undefined}
      style={{ left: node.x, top, width: node.w, height: view.height }}
      title={interactive ? undefined : view.tooltip}
    >
      {hit}
      <div className="cv-map-card-body">
        <div className="cv-map-card-head">
          <svg className="cv-map-kind-icon" width="13" height="13" aria-hidden="true">
            <use href={"#" + icon} />
          </svg>
          <span className="cv-map-card-kind">{view.kindText}</span>
          <span className="cv-map-card-fill" />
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
          {view.lamp ? <StatusLamp status={view.lamp} /> : null}
        </div>
        <div className="cv-map-card-label">{view.label}</div>
        {view.caption ? <div className="cv-map-card-caption">{view.caption}</div> : null}
        {view.readings ? (
          <div className="cv-map-card-readings-row">
            <ContainerStats values={view.values} />
          </div>
        ) : null}
      </div>
    </div>
  );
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
  const arrow = "cvmap" + uid + "-a";
  const arrowHot = "cvmap" + uid + "-h";
  const hot = (from: string, to: string) => !!cards.get(from)?.marked && !!cards.get(to)?.marked;
  const plain = layout.edges.filter((e) => !hot(e.from, e.to));
  const marked = layout.edges.filter((e) => hot(e.from, e.to));
  const icons = new Map<string, string>();
  for (const view of cards.values()) if (!icons.has(view.kind)) icons.set(view.kind, `cvmap${uid}-k${icons.size}`);
  return (
    <div className="cv-map-sheet" style={{ width: layout.width, height: layout.height }}>
      <KindSymbols ids={icons} />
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
      {layout.frames.map((f) => {
        const view = frames.get(f.key) ?? { key: f.key, title: "", readings: null };
        return (
          <div
            key={f.key}
            className={`cv-map-frame cv-map-frame-${f.kind}${f.outline ? " cv-map-frame-stepped" : ""}`}
            data-frame={f.ref}
            style={{ left: f.x, top: f.y, width: f.w, height: f.h }}
          >
            <FrameHead
              frame={f}
              view={view}
              onOpen={interactive && handlers.openServer && f.kind === "server" ? () => handlers.openServer!(f.ref) : undefined}
            />
          </div>
        );
      })}
      <svg className="cv-map-wires" width={layout.width} height={layout.height}>
        <defs>
          <marker id={arrow} viewBox="0 0 8 8" refX="7" refY="4" markerWidth="6" markerHeight="6" orient="auto">
            <path d="M0 0.5 L8 4 L0 7.5 z" className="cv-map-arrow" />
          </marker>
          <marker id={arrowHot} viewBox="0 0 8 8" refX="7" refY="4" markerWidth="6" markerHeight="6" orient="auto">
            <path d="M0 0.5 L8 4 L0 7.5 z" className="cv-map-arrow cv-map-arrow-hot" />
          </marker>
        </defs>
        {[...plain, ...marked].map((e) => {
          const isHot = marked.includes(e);
          return (
            <path
              key={e.from + "→" + e.to}
              d={e.d}
              className={`cv-map-wire${isHot ? " cv-map-wire-hot" : ""}`}
              markerEnd={`url(#${isHot ? arrowHot : arrow})`}
              data-from={e.from}
              data-to={e.to}
            >
              {e.label ? <title>{e.label}</title> : null}
            </path>
          );
        })}
      </svg>
      {layout.nodes.map((n) => {
        const view = cards.get(n.id);
        return view ? (
          <Card key={n.id} node={n} view={view} nodeHeight={layout.nodeHeight} handlers={handlers} interactive={interactive} icon={icons.get(view.kind)!} />
        ) : null;
      })}
    </div>
  );
});
