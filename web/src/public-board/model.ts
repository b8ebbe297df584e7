// What the public board shows, worked out from the answer. No React here.
import type { CSSProperties } from "react";
import { statusWord } from "../foundation/display/status";
import { relativeTime } from "../foundation/display/time";
import type { CardStyle, Design, PublicBoard, PublicCard, PublicServer, PublicService, SectionStyle, ServiceDay } from "./types";

export const SECTION_NAMES = ["metrics", "tasks", "services", "servers", "architecture", "charts"] as const;
export type SectionName = (typeof SECTION_NAMES)[number];

export const SECTION_TITLES: Record<SectionName, string> = {
  metrics: "核心指标",
  tasks: "业务任务",
  services: "服务可用性",
  servers: "服务器状态",
  architecture: "项目架构",
  charts: "监控趋势",
};

/** The largest desktop column count each section accepts. */
export const SECTION_MAX_COLUMNS: Record<SectionName, number> = {
  metrics: 8,
  tasks: 5,
  services: 3,
  servers: 2,
  architecture: 1,
  charts: 4,
};

export const REFRESH_MS = 30_000;
export const DESIGN_FAILED = "自定义看板运行失败，已切换到默认布局。";

const isSection = (v: unknown): v is SectionName => typeof v === "string" && (SECTION_NAMES as readonly string[]).includes(v);
const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const text = (v: unknown): string => (typeof v === "string" ? v : "");
const list = <T>(v: unknown): T[] => (Array.isArray(v) ? (v.filter((x) => x && typeof x === "object") as T[]) : []);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** Colours from a design are used only in the #RRGGBB form it allows. */
export function designColour(v: unknown): string | undefined {
  return typeof v === "string" && /^#[0-9a-fA-F]{6}$/.test(v) ? v : undefined;
}

export function designOf(board: PublicBoard): Design {
  const d = board.design;
  return d && typeof d === "object" && !Array.isArray(d) ? d : {};
}

/** Listed sections first (without repeats), then the rest in the default order. */
export function sectionOrder(design: Design): SectionName[] {
  const listed = Array.isArray(design.order) ? design.order.filter(isSection) : [];
  const out: SectionName[] = [];
  for (const name of [...listed, ...SECTION_NAMES]) if (!out.includes(name)) out.push(name);
  return out;
}

export const isChartCard = (c: PublicCard) => c.type === "chart";
export const cardsOf = (board: PublicBoard) => list<PublicCard>(board.cards);
export const valueCards = (board: PublicBoard) => cardsOf(board).filter((c) => !isChartCard(c));
export const chartCards = (board: PublicBoard) => cardsOf(board).filter(isChartCard);
export const servicesOf = (board: PublicBoard) => list<PublicService>(board.services);
export const serversOf = (board: PublicBoard) => list<PublicServer>(board.servers);
export const logsOf = (board: PublicBoard) => list<NonNullable<PublicBoard["logs"]>[number]>(board.logs);

/** The architecture's resources and topology; the topology may come bare or under `topology`. */
export function graphOf(board: PublicBoard): { resources: unknown[]; topology: unknown } | null {
  const g = board.graph;
  if (!g || typeof g !== "object") return null;
  const resources = list<unknown>(g.resources);
  if (resources.length === 0) return null;
  const config = g.config && typeof g.config === "object" ? g.config : {};
  const topology = "topology" in config ? config.topology : Object.keys(config).length ? config : undefined;
  return { resources, topology };
}

function hasContent(name: SectionName, board: PublicBoard): boolean {
  switch (name) {
    case "metrics":
      return valueCards(board).length > 0;
    case "tasks":
      return board.tasks === true;
    case "services":
      return servicesOf(board).length > 0;
    case "servers":
      return serversOf(board).length > 0;
    case "architecture":
      return graphOf(board) !== null;
    case "charts":
      return chartCards(board).length > 0;
  }
}

export type SectionView = {
  name: SectionName;
  /** Shown on the top bar button, and as the heading where one is drawn. */
  title: string;
  /** Metrics and servers draw a heading only when the design names the section. */
  heading: boolean;
  /** 0 lets the section fit its own columns. */
  columns: number;
  color?: string;
};

function sectionStyle(design: Design, name: SectionName): SectionStyle {
  const s = design.sections && typeof design.sections === "object" ? design.sections[name] : undefined;
  return s && typeof s === "object" ? s : {};
}

function columnsOf(name: SectionName, style: SectionStyle, board: PublicBoard): number {
  const given = num(style.columns);
  if (given !== null && given >= 1) return clamp(Math.floor(given), 1, SECTION_MAX_COLUMNS[name]);
  switch (name) {
    case "metrics":
      return Math.max(1, Math.min(5, valueCards(board).length));
    case "charts":
      return 2;
    case "architecture":
      return 1;
    default:
      return 0;
  }
}

export function sections(board: PublicBoard): SectionView[] {
  const design = designOf(board);
  return sectionOrder(design)
    .filter((name) => hasContent(name, board))
    .map((name) => {
      const style = sectionStyle(design, name);
      const own = text(style.title).trim();
      return {
        name,
        title: own || SECTION_TITLES[name],
        heading: name === "metrics" || name === "servers" ? own !== "" : true,
        columns: columnsOf(name, style, board),
        color: designColour(style.color),
      };
    });
}

export function cardStyle(card: PublicCard): CardStyle {
  const s = card.style;
  return s && typeof s === "object" && !Array.isArray(s) ? s : {};
}

export type CardView = { title: string; color: string; span: number };

/** Title, colour and span of a card; `index` is its place among the cards of its section. */
export function cardView(card: PublicCard, index: number, sectionColumns: number): CardView {
  const style = cardStyle(card);
  const cap = sectionColumns > 0 ? sectionColumns : isChartCard(card) ? 2 : 5;
  const span = num(style.span);
  return {
    title: text(style.title) || text(card.title),
    color: designColour(style.color) ?? `var(--s${(index % 4) + 1})`,
    span: Math.max(1, Math.min(span !== null && span >= 1 ? Math.floor(span) : 1, cap)),
  };
}

/** A value in the Chinese locale with at most two decimals. */
export function valueText(v: unknown): string {
  const n = num(v);
  return n === null ? "—" : n.toLocaleString("zh-CN", { maximumFractionDigits: 2 });
}

/** The data a card's own display code receives: the card without its style. */
export function cardData(card: PublicCard): Record<string, unknown> {
  const { style: _style, ...rest } = card;
  return rest;
}

/** The data a page design receives through its message port. */
export function pageData(board: PublicBoard): Record<string, unknown> {
  const logs = logsOf(board);
  return {
    title: text(board.title),
    at: board.at ?? "",
    cards: cardsOf(board).map(cardData),
    services: servicesOf(board),
    servers: serversOf(board),
    graph: board.graph ?? null,
    logs,
    tasks: logs,
  };
}

const atMs = (board: PublicBoard) => {
  const ms = typeof board.at === "string" ? Date.parse(board.at) : NaN;
  return Number.isFinite(ms) ? ms : Date.now();
};
export const boardTime = atMs;

/** "演示数据 · " for demo links, then the local time of the data. */
export function headLine(board: PublicBoard, demo: boolean): string {
  const when = new Date(atMs(board)).toLocaleString("zh-CN", { hour12: false });
  return (demo ? "演示数据 · " : "") + when + " 更新 · 每 30 秒刷新";
}

/** Page width, gap, radius and colours from the design, as style variables of the page. */
export function pageStyle(design: Design, dark: boolean): CSSProperties {
  const style: Record<string, string> = {};
  const width = num(design.width);
  const gap = num(design.gap);
  const radius = num(design.radius);
  if (width !== null) style["--board-width"] = clamp(width, 800, 2400) + "px";
  if (gap !== null) style["--board-gap"] = clamp(gap, 4, 48) + "px";
  if (radius !== null) style["--board-radius"] = clamp(radius, 1, 32) + "px";
  const accent = designColour(design.accent);
  if (accent) style["--board-accent"] = accent;
  const bg = designColour(dark ? design.darkBackground : design.background);
  if (bg) style["--board-bg"] = bg;
  return style as CSSProperties;
}

// Service availability: one cell per UTC+8 day.

export const STRIP_DAYS = 90;
export type CellState = "ok" | "warn" | "down" | "unknown";
export type StripCell = { day: number; state: CellState; text: string };

/** Day number counted in UTC+8 days since 1970-01-01. */
export function dayNumber(ms: number): number {
  return Math.floor((ms / 1000 + 28_800) / 86_400);
}

export function dayDate(day: number): string {
  return new Date(day * 86_400_000).toISOString().slice(0, 10);
}

const count = (v: unknown) => Math.max(0, num(v) ?? 0);

export function serviceCells(days: ServiceDay[] | undefined, today: number): StripCell[] {
  const byDay = new Map<number, ServiceDay>();
  for (const d of list<ServiceDay>(days)) if (num(d.day) !== null) byDay.set(d.day, d);
  const cells: StripCell[] = [];
  for (let day = today - (STRIP_DAYS - 1); day <= today; day++) {
    const d = byDay.get(day);
    const date = dayDate(day);
    if (!d) {
      cells.push({ day, state: "unknown", text: date + " · 暂无采样" });
      continue;
    }
    const ok = count(d.ok);
    const warn = count(d.warn);
    const down = count(d.down);
    const state: CellState = down > 0 ? "down" : warn > 0 ? "warn" : "ok";
    cells.push({ day, state, text: `${date} · 正常 ${ok} / 警告 ${warn} / 异常 ${down}` });
  }
  return cells;
}

/** The rate of normal samples over the days the strip shows. */
export function serviceRate(days: ServiceDay[] | undefined, today: number): string {
  let ok = 0;
  let all = 0;
  for (const d of list<ServiceDay>(days)) {
    if (num(d.day) === null || d.day < today - (STRIP_DAYS - 1) || d.day > today) continue;
    ok += count(d.ok);
    all += count(d.ok) + count(d.warn) + count(d.down);
  }
  if (all === 0) return "等待采样";
  return `正常采样率 ${((ok * 100) / all).toFixed(2)}% · ${all} 次`;
}

export function serviceStatus(s: PublicService): string {
  return statusWord(s.status);
}

// Server vitals.

export type Vital = { label: string; value: string; fill: number | null; note: string };

export function vitals(server: PublicServer, now: number = Date.now()): Vital[] {
  const mon = server.monitor && typeof server.monitor === "object" ? server.monitor : null;
  const lv = (mon?.lastValues && typeof mon.lastValues === "object" ? mon.lastValues : {}) as Record<string, unknown>;
  const last = mon?.lastRun ? relativeTime(mon.lastRun, now) : "暂无采样";
  const pct = (key: string) => {
    const v = num(lv[key]);
    return { value: v === null ? "—" : valueText(v) + "%", fill: v === null ? null : clamp(v, 0, 100) };
  };
  const memTotal = num(lv.mem_total_mb);
  const memUsed = num(lv.mem_used_mb);
  const diskTotal = num(lv.disk_total_gb);
  return [
    { label: "CPU", ...pct("cpu_pct"), note: last },
    {
      label: "内存",
      ...pct("mem_pct"),
      note: memTotal !== null ? `${memUsed !== null ? valueText(memUsed) : "—"} / ${valueText(memTotal)} MB` : last,
    },
    { label: "磁盘", ...pct("disk_pct"), note: diskTotal !== null ? `共 ${valueText(diskTotal)} GB` : last },
  ];
}

