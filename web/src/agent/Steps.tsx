// Tool steps of the transcript, with the container list and ticket cards some of them produce.
import { memo, useContext, useMemo, useState } from "react";
import { Link } from "react-router";
import { Box, Check, ChevronRight, CircleSlash, FileWarning, Loader2, Search, TerminalSquare, X } from "lucide-react";
import { copyText } from "../foundation/display/copy";
import { CopyButton } from "../foundation/display/copyButton";
import { FollowContext } from "./follow";
import {
  CONTAINER_FILTERS,
  containerStateWord,
  containersOf,
  isCommandTool,
  isUnhealthy,
  matchesFilter,
  stepArguments,
  stepPreview,
  stepState,
  stepSummary,
  ticketOf,
  ticketPath,
  visibleContainers,
  type Container,
  type ContainerFilter,
} from "./tools";
import { stepIsLive } from "./transcript";
import type { Item } from "./types";

function StepIcon({ word, command }: { word: string; command: boolean }) {
  const label = command ? undefined : word;
  const props = { size: 15, "aria-hidden": command ? true : undefined, "aria-label": label, role: label ? "img" : undefined } as const;
  if (word === "运行中") return <Loader2 {...props} className="cv-spin" />;
  if (word === "失败") return <X {...props} />;
  if (word === "已中断") return <CircleSlash {...props} />;
  return command ? <TerminalSquare {...props} /> : <Check {...props} />;
}

function StepRow({ item, live }: { item: Item; live: boolean }) {
  const stopFollowing = useContext(FollowContext);
  const [open, setOpen] = useState(false);
  const tool = item.tool!;
  const command = isCommandTool(tool.name);
  const word = stepState(tool, live);
  const summary = stepSummary(tool, live);
  const preview = open ? "" : stepPreview(item, live);
  const failed = word === "失败";
  const args = open ? stepArguments(tool) : null;
  return (
    <li className="cv-step" data-state={word} data-live={live || undefined}>
      <button
        type="button"
        className="cv-step-row"
        aria-expanded={open}
        onClick={() => {
          stopFollowing();
          setOpen((o) => !o);
        }}
      >
        <span className="cv-step-icon">
          <StepIcon word={word} command={command} />
        </span>
        <span className="cv-step-name">{tool.name}</span>
        {summary ? <span className="cv-step-summary">{summary}</span> : null}
        {command ? <span className="cv-step-word">{word}</span> : null}
        <ChevronRight size={14} className="cv-step-chevron" aria-hidden="true" />
      </button>
      {preview ? <pre className={`cv-step-preview${failed ? " cv-step-preview-error" : ""}`}>{preview}</pre> : null}
      {args ? (
        <div className="cv-step-detail">
          <div className="cv-step-detail-head">
            <span>{args.label}</span>
            <CopyButton value={args.text} />
          </div>
          <pre className="cv-step-pre">{args.text}</pre>
          <div className="cv-step-detail-head">
            <span>{failed ? "失败原因" : "输出"}</span>
            <CopyButton value={tool.result ?? ""} />
          </div>
          <pre className={`cv-step-pre${failed ? " cv-step-preview-error" : ""}`}>{tool.result || "无输出"}</pre>
        </div>
      ) : null}
    </li>
  );
}

const ContainerRow = memo(function ContainerRow({ c }: { c: Container }) {
  const stopFollowing = useContext(FollowContext);
  const [open, setOpen] = useState(false);
  const level = isUnhealthy(c) ? "down" : c.state === "running" ? "ok" : c.state === "exited" ? "unknown" : "warn";
  return (
    <li className="cv-docker-item">
      <button
        type="button"
        className="cv-docker-row"
        aria-expanded={open}
        onClick={() => {
          stopFollowing();
          setOpen((o) => !o);
        }}
      >
        <span className="cv-lamp" data-level={level} aria-hidden="true" />
        <span className="cv-docker-name">{c.name}</span>
        <span className="cv-docker-state" data-level={level}>
          {containerStateWord(c)}
        </span>
      </button>
      {open ? (
        <div className="cv-docker-detail">
          <div>状态　{c.status}</div>
          <div>镜像　{c.image}</div>
          <div>端口　{c.ports || "未映射"}</div>
        </div>
      ) : null}
    </li>
  );
});

export function DockerCard({ containers }: { containers: Container[] }) {
  const [filter, setFilter] = useState<ContainerFilter>("all");
  const [all, setAll] = useState(false);
  const [search, setSearch] = useState("");
  const shown = useMemo(() => visibleContainers(containers, filter, search), [containers, filter, search]);
  const rows = all ? shown : shown.slice(0, 4);
  const rest = shown.length - 4;
  return (
    <section className="cv-docker" aria-label="Docker 容器">
      <div className="cv-docker-head">
        <Box size={15} aria-hidden="true" />
        <span className="cv-docker-title">Docker 容器</span>
        <span className="cv-muted">共 {containers.length} 个</span>
      </div>
      <div className="cv-docker-filters" role="group" aria-label="筛选容器">
        {CONTAINER_FILTERS.map((f) => (
          <button
            key={f.key}
            type="button"
            className="cv-docker-filter"
            aria-pressed={filter === f.key}
            onClick={() => {
              setFilter(f.key);
              setAll(false);
            }}
          >
            {f.label} <span className="cv-num">{containers.filter((c) => matchesFilter(c, f.key)).length}</span>
          </button>
        ))}
      </div>
      {containers.length > 6 ? (
        <label className="cv-docker-search">
          <Search size={14} aria-hidden="true" />
          <input className="cv-input" placeholder="搜索容器名" aria-label="搜索容器名" value={search} onChange={(e) => setSearch(e.target.value)} />
        </label>
      ) : null}
      {rows.length ? (
        <ul className="cv-docker-list">
          {rows.map((c, i) => (
            <ContainerRow key={c.name + ":" + i} c={c} />
          ))}
        </ul>
      ) : (
        <p className="cv-muted cv-docker-none">没有匹配的容器</p>
      )}
      {rest > 0 ? (
        <button type="button" className="cv-btn cv-btn-ghost cv-btn-sm cv-docker-more" onClick={() => setAll((a) => !a)}>
          {all ? "收起" : `再看 ${rest} 个容器`}
        </button>
      ) : null}
    </section>
  );
}

export function TicketCard({ ticket }: { ticket: NonNullable<ReturnType<typeof ticketOf>> }) {
  return (
    <div className="cv-ticket">
      <FileWarning size={16} aria-hidden="true" className="cv-ticket-icon" />
      <Link className="cv-ticket-link" to={ticketPath(ticket)}>
        <span className="cv-ticket-head">已生成故障工单 · 查看详情</span>
        <span className="cv-ticket-title">{ticket.title}</span>
      </Link>
      <button type="button" className="cv-btn cv-btn-sm" onClick={() => void copyText(ticket.prompt)}>
        复制给 Codex
      </button>
    </div>
  );
}

const sameSteps = (a: { items: Item[]; live: boolean }, b: { items: Item[]; live: boolean }) =>
  a.live === b.live && a.items.length === b.items.length && a.items.every((it, i) => it === b.items[i]);

/** Consecutive tool steps; re-renders only when its items or live state change. */
export const StepGroup = memo(function StepGroup({ items, live }: { items: Item[]; live: boolean }) {
  const containers = useMemo(() => containersOf(items), [items]);
  const tickets = useMemo(() => items.map((i) => ticketOf(i.tool)).filter((t) => t !== null), [items]);
  return (
    <div className="cv-steps">
      <ol className="cv-step-list">
        {items.map((it) => (
          <StepRow key={it.id} item={it} live={stepIsLive(live, it)} />
        ))}
      </ol>
      {containers ? <DockerCard containers={containers} /> : null}
      {tickets.map((t) => (
        <TicketCard key={t.ticketId} ticket={t} />
      ))}
    </div>
  );
}, sameSteps);
