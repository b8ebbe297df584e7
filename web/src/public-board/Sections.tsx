// The built-in layout of a public board: its sections in the design's order.
import { useState, type CSSProperties, type ReactNode } from "react";
import { StatusLamp } from "../foundation/display/status";
import { relativeTime } from "../foundation/display/time";
import { Sparkline, TimeChart, type ChartSeries, type Sample, type SeriesKind } from "../infrastructure/charts";
import { ArchitectureMap, type MapNode } from "../infrastructure/map";
import type { CollectorRecord, ServerRecord } from "../infrastructure/types";
import { DisplayCodeFrame } from "../widgets/runtime/DisplayCodeFrame";
import {
  boardTime,
  cardData,
  cardStyle,
  cardView,
  chartCards,
  dayNumber,
  graphOf,
  isChartCard,
  logsOf,
  sections,
  serversOf,
  serviceCells,
  serviceRate,
  serviceStatus,
  servicesOf,
  valueCards,
  valueText,
  vitals,
  type SectionView,
} from "./model";
import { PublicTasks } from "./PublicTasks";
import type { PublicBoard, PublicCard, PublicServer, PublicService } from "./types";

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const samples = (v: unknown): Sample[] =>
  Array.isArray(v) ? (v.filter((p) => p && num(p.t) !== null && num(p.v) !== null) as Sample[]) : [];
const CHART_KINDS = new Set(["line", "area", "bar"]);

/** Props of a section grid; without a column count the grid fits as many as it can. */
function grid(columns: number, narrow: number) {
  return {
    "data-auto": columns > 0 ? undefined : "",
    style: { "--cols": String(Math.max(1, columns)), "--cols-narrow": String(narrow) } as CSSProperties,
  };
}

function Section({ view, children, extra }: { view: SectionView; children: ReactNode; extra?: ReactNode }) {
  const style = view.color ? ({ "--section-color": view.color } as CSSProperties) : undefined;
  return (
    <section id={"board-" + view.name} className={`cv-pb-section cv-pb-section-${view.name}`} style={style}>
      {view.heading ? (
        <div className="cv-pb-section-head">
          <h2>{view.title}</h2>
          {extra}
        </div>
      ) : null}
      {children}
    </section>
  );
}

function ChartBody({ card, color, at }: { card: PublicCard; color: string; at: number }) {
  const style = cardStyle(card);
  const styled = typeof style.color === "string" && style.color !== "";
  const series: ChartSeries[] = (Array.isArray(card.series) ? card.series : []).map((s: any, i: number) => ({
    label: String(s?.label ?? s?.metric ?? `#${i + 1}`),
    points: samples(s?.points),
    color: i === 0 && styled ? color : typeof s?.color === "string" && s.color ? s.color : undefined,
  }));
  const to = Math.floor(at / 1000);
  return (
    <TimeChart
      series={series}
      kind={CHART_KINDS.has(style.kind ?? "") ? (style.kind as SeriesKind) : "area"}
      unit={card.unit ?? ""}
      height={num(style.height) ?? 190}
      from={to - 86_400}
      to={to}
    />
  );
}

function ValueBody({ card, color }: { card: PublicCard; color: string }) {
  const style = cardStyle(card);
  return (
    <>
      <div className="cv-pb-value cv-num" style={{ color }}>
        {valueText(card.value)}
        {card.unit ? <small>{card.unit}</small> : null}
      </div>
      {Array.isArray(card.spark) ? <Sparkline points={samples(card.spark)} height={num(style.height) ?? 33} color={color} /> : null}
    </>
  );
}

/** One card; its own display code replaces the body until that code reports an error. */
export function BoardCard({ card, index, columns, narrow, at }: { card: PublicCard; index: number; columns: number; narrow: number; at: number }) {
  const view = cardView(card, index, columns);
  const style = cardStyle(card);
  const code = typeof style.code === "string" && style.code.trim() ? style.code : "";
  const [failedCode, setFailedCode] = useState<string | null>(null);
  const chart = isChartCard(card);
  const spanStyle = { "--span": String(view.span), "--span-narrow": String(Math.min(view.span, narrow)) } as CSSProperties;
  return (
    <article className={`cv-pb-card cv-card${chart ? " cv-pb-card-chart" : ""}`} style={spanStyle} data-card={card.id}>
      <div className="cv-pb-card-head">
        <h3>{view.title}</h3>
        {chart ? <span className="cv-muted">近 24 小时</span> : null}
      </div>
      {code && failedCode !== code ? (
        <DisplayCodeFrame
          code={code}
          data={cardData(card)}
          title={view.title}
          unit={card.unit ?? ""}
          height={num(style.height)}
          onResult={(error) => {
            if (error) setFailedCode(code);
          }}
        />
      ) : chart ? (
        <ChartBody card={card} color={view.color} at={at} />
      ) : (
        <ValueBody card={card} color={view.color} />
      )}
    </article>
  );
}

function CardGrid({ cards, view, narrow, at }: { cards: PublicCard[]; view: SectionView; narrow: number; at: number }) {
  return (
    <div className="cv-pb-grid" {...grid(view.columns, narrow)}>
      {cards.map((c, i) => (
        <BoardCard key={c.id ?? i} card={c} index={i} columns={view.columns} narrow={narrow} at={at} />
      ))}
    </div>
  );
}

const CELL_WORDS = [
  ["ok", "正常"],
  ["warn", "有警告"],
  ["down", "有异常"],
  ["unknown", "未采样"],
] as const;

function ServiceLine({ service, today }: { service: PublicService; today: number }) {
  const [pointed, setPointed] = useState<number | null>(null);
  const cells = serviceCells(service.days, today);
  const shown = pointed !== null ? cells[pointed] : null;
  return (
    <div className="cv-pb-service">
      <div className="cv-pb-service-head">
        <StatusLamp status={service.status} />
        <span className="cv-pb-service-name">{service.name || service.id || "—"}</span>
        <span className="cv-pb-service-status" data-level={service.status}>
          {serviceStatus(service)}
        </span>
        <span className="cv-pb-spacer" />
        <span className="cv-muted">{relativeTime(service.lastRun ?? null)}</span>
      </div>
      <div className="cv-pb-strip" onPointerLeave={() => setPointed(null)}>
        {cells.map((c, i) => (
          <span
            key={c.day}
            className="cv-pb-cell"
            data-state={c.state}
            title={c.text}
            aria-label={c.text}
            role="img"
            onPointerEnter={() => setPointed(i)}
            onClick={() => setPointed(i)}
          />
        ))}
      </div>
      <div className="cv-pb-strip-foot cv-muted">
        {shown ? (
          <span className="cv-pb-strip-pointed">{shown.text}</span>
        ) : (
          <>
            <span>89 天前</span>
            <span>{serviceRate(service.days, today)}</span>
            <span>今天</span>
          </>
        )}
      </div>
    </div>
  );
}

function Services({ board, view }: { board: PublicBoard; view: SectionView }) {
  const today = dayNumber(boardTime(board));
  const columns = view.columns > 0 ? view.columns : 1;
  return (
    <div className="cv-pb-services cv-card">
      <div className="cv-pb-services-head">
        <h2>{view.title}</h2>
        <span className="cv-muted">近 90 天 · 北京时间</span>
      </div>
      <div className="cv-pb-grid cv-pb-service-grid" {...grid(columns, 1)}>
        {servicesOf(board).map((s, i) => (
          <ServiceLine key={s.id ?? i} service={s} today={today} />
        ))}
      </div>
      <div className="cv-pb-key cv-muted">
        {CELL_WORDS.map(([state, word]) => (
          <span key={state}>
            <i className="cv-pb-cell" data-state={state} aria-hidden="true" />
            {word}
          </span>
        ))}
      </div>
    </div>
  );
}

function ServerBox({ server }: { server: PublicServer }) {
  return (
    <div className="cv-pb-server cv-card">
      <div className="cv-pb-server-head">
        <div>
          <h3>{server.name || "服务器"}</h3>
          <span className="cv-muted cv-num">{server.host || "—"}</span>
        </div>
        <span className="cv-pb-server-status">
          <StatusLamp status={server.status} />
          {serviceStatus({ status: server.status })}
        </span>
      </div>
      <div className="cv-pb-vitals">
        {vitals(server).map((v) => (
          <div key={v.label} className="cv-pb-vital">
            <div className="cv-pb-vital-row">
              <span>{v.label}</span>
              <b className="cv-num">{v.value}</b>
            </div>
            <span className="cv-pb-bar">
              <span style={{ width: (v.fill ?? 0) + "%" }} />
            </span>
            <span className="cv-pb-vital-note cv-muted">{v.note}</span>
          </div>
        ))}
      </div>
    </div>
  );
}

function Architecture({ board }: { board: PublicBoard }) {
  const graph = graphOf(board)!;
  const services = servicesOf(board) as unknown as CollectorRecord[];
  return (
    <div className="cv-card cv-pb-map">
      <ArchitectureMap
        mode="readonly"
        resources={graph.resources as MapNode[]}
        topology={graph.topology}
        collectors={services}
        samples={services}
        servers={serversOf(board) as unknown as ServerRecord[]}
      />
    </div>
  );
}

export function BoardSections({ board }: { board: PublicBoard }) {
  const at = boardTime(board);
  return (
    <div className="cv-pb-sections">
      {sections(board).map((view) => {
        switch (view.name) {
          case "metrics":
            return (
              <Section key={view.name} view={view}>
                <CardGrid cards={valueCards(board)} view={view} narrow={Math.min(2, view.columns)} at={at} />
              </Section>
            );
          case "tasks": {
            const logs = logsOf(board);
            return (
              <Section key={view.name} view={view} extra={<span className="cv-muted">{"最近 " + logs.length + " 条"}</span>}>
                <PublicTasks tasks={logs} columns={view.columns} />
              </Section>
            );
          }
          case "services":
            return (
              <section key={view.name} id="board-services" className="cv-pb-section" style={view.color ? ({ "--section-color": view.color } as CSSProperties) : undefined}>
                <Services board={board} view={view} />
              </section>
            );
          case "servers":
            return (
              <Section key={view.name} view={view}>
                <div className="cv-pb-grid cv-pb-server-grid" {...grid(view.columns, 1)}>
                  {serversOf(board).map((s, i) => (
                    <ServerBox key={s.id ?? i} server={s} />
                  ))}
                </div>
              </Section>
            );
          case "architecture":
            return (
              <Section key={view.name} view={view}>
                <Architecture board={board} />
              </Section>
            );
          case "charts":
            return (
              <Section key={view.name} view={view}>
                <CardGrid cards={chartCards(board)} view={view} narrow={1} at={at} />
              </Section>
            );
        }
      })}
    </div>
  );
}
