import { useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link, useLocation, useNavigate } from "react-router";
import { Bot, Copy, FolderGit2, GitBranch, LoaderCircle, Pencil, Plus, Rocket, Ticket as TicketIcon } from "lucide-react";
import { copyText } from "../foundation/display/copy";
import { errorMessage, ErrorLine } from "../foundation/display/errorLine";
import { notify } from "../foundation/display/notices";
import { deliveryOp, deliveryQuery } from "./api";
import { RepoDialog, TicketDialog, type Named } from "./dialogs";
import {
  AGENT_DRAFT,
  FIRST_TICKETS,
  MORE_TICKETS,
  asDelivery,
  branchLine,
  browsableUrl,
  faultTime,
  fullTime,
  latestSuccess,
  releaseLabel,
  severityWord,
  type Release,
  type RepoLink,
  type Ticket,
} from "./model";
import { TicketPill } from "./parts";
import "./delivery.css";

type Open = { kind: "new" } | { kind: "edit"; repo: RepoLink } | null;

const rec = (v: unknown): Record<string, unknown> => (v && typeof v === "object" ? (v as Record<string, unknown>) : {});
const named = (v: unknown): Named[] =>
  Array.isArray(v) ? v.filter((x): x is Named => !!x && typeof x === "object" && typeof (x as Named).id === "string") : [];

function RepoRow({ repo, releases, resources, onEdit }: { repo: RepoLink; releases: Release[]; resources: Named[]; onEdit: () => void }) {
  const name = repo.name || repo.id;
  const resource = repo.resourceId ? resources.find((r) => r.id === repo.resourceId) : undefined;
  const latest = latestSuccess(releases, repo.id);
  const browse = browsableUrl(repo.url);
  return (
    <li className="cv-dl-repo">
      <div className="cv-dl-repo-head">
        <FolderGit2 size={17} aria-hidden="true" className="cv-dl-repo-icon" />
        <span className="cv-dl-repo-name">{name}</span>
        {resource ? <span className="cv-dl-chip">{resource.name || resource.id}</span> : null}
        <button type="button" className="cv-icon-btn cv-dl-edit" aria-label={"编辑 " + name} title={"编辑 " + name} onClick={onEdit}>
          <Pencil size={15} aria-hidden="true" />
        </button>
      </div>
      <div className="cv-dl-repo-address cv-mono">{repo.url || repo.directory}</div>
      <div className="cv-dl-repo-line">
        <GitBranch size={13} aria-hidden="true" />
        <span className="cv-num">{branchLine(repo)}</span>
      </div>
      <div className="cv-dl-repo-line" title={latest ? fullTime(latest.at) : undefined}>
        <Rocket size={13} aria-hidden="true" />
        <span>
          最近确认上线 <span className="cv-num">{releaseLabel(latest)}</span>
        </span>
      </div>
      {repo.error ? <div className="cv-dl-repo-error">{repo.error}</div> : null}
      {browse ? (
        <a className="cv-dl-browse" href={browse} target="_blank" rel="noopener noreferrer">
          查看源码 ↗
        </a>
      ) : null}
    </li>
  );
}

function TicketRow({ ticket, repos, onOpen }: { ticket: Ticket; repos: RepoLink[]; onOpen: () => void }) {
  const repo = ticket.repoId ? repos.find((r) => r.id === ticket.repoId) : undefined;
  return (
    <li className="cv-dl-ticket" data-status={ticket.status}>
      <div className="cv-dl-ticket-row">
        <button type="button" className="cv-dl-ticket-title" onClick={onOpen}>
          {ticket.title || ticket.id}
        </button>
        <TicketPill status={ticket.status} />
      </div>
      <div className="cv-dl-ticket-line cv-num">
        {faultTime(ticket.at)} · {repo ? repo.name || repo.id : "项目工单"} · {severityWord(ticket.severity)}
      </div>
      {ticket.evidence ? <p className="cv-dl-evidence">{ticket.evidence}</p> : null}
      <div className="cv-dl-ticket-actions">
        <button type="button" className="cv-btn cv-btn-sm" disabled={!ticket.prompt} onClick={() => void copyText(ticket.prompt ?? "")}>
          <Copy size={14} aria-hidden="true" />
          复制给 Codex
        </button>
        <button type="button" className="cv-btn cv-btn-sm cv-btn-ghost" onClick={onOpen}>
          查看详情
        </button>
      </div>
    </li>
  );
}

/** The project's "仓库与工单" tab: repository links and fault tickets. */
export function ProjectDeliveryTab({ projectId, detail }: { projectId: string; detail: unknown }) {
  const location = useLocation();
  const navigate = useNavigate();
  const query = useQuery(deliveryQuery(projectId));
  const [open, setOpen] = useState<Open>(null);
  const [ticketsShown, setTicketsShown] = useState(FIRST_TICKETS);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);

  const params = new URLSearchParams(location.search);
  const ticketId = params.get("ticket");

  const d = rec(detail);
  const resources = named(rec(d.summary).resources);
  const alerts = named(d.alerts);

  if (query.isPending) {
    return (
      <div className="cv-dl-loading" role="status" aria-label="正在加载">
        <LoaderCircle size={22} className="cv-spin" aria-hidden="true" />
      </div>
    );
  }
  if (query.isError && query.data === undefined) return <ErrorLine error={query.error} />;

  const state = asDelivery(query.data);

  // Closing any dialog drops ?ticket= so a reload does not reopen it.
  const closeAll = () => {
    setOpen(null);
    if (params.has("ticket")) {
      const next = new URLSearchParams(location.search);
      next.delete("ticket");
      const search = next.toString();
      navigate({ pathname: location.pathname, search: search ? "?" + search : "" }, { replace: true, state: location.state });
    }
  };
  const openTicket = (id: string) => {
    const next = new URLSearchParams(location.search);
    next.set("ticket", id);
    navigate({ pathname: location.pathname, search: "?" + next.toString() }, { replace: true, state: location.state });
  };

  const save = async (body: Record<string, unknown>): Promise<boolean> => {
    if (savingRef.current) return false;
    savingRef.current = true;
    setSaving(true);
    try {
      await deliveryOp(projectId, body);
      notify("已保存");
      savingRef.current = false;
      setSaving(false);
      closeAll();
      return true;
    } catch (err) {
      notify(errorMessage(err), "error");
      savingRef.current = false;
      setSaving(false);
      return false;
    }
  };

  const tickets = state.tickets.slice(0, ticketsShown);
  const agentPath = "/projects/" + encodeURIComponent(projectId) + "/agent";

  return (
    <div className="cv-dl">
      {query.isError ? <ErrorLine error={query.error} /> : null}
      <div className="cv-dl-columns">
        <section className="cv-card cv-dl-panel" aria-labelledby="cv-dl-repos">
          <header className="cv-dl-panel-head">
            <h3 id="cv-dl-repos">关联仓库</h3>
            <button type="button" className="cv-btn cv-btn-sm" onClick={() => setOpen({ kind: "new" })}>
              <Plus size={14} aria-hidden="true" />
              关联仓库
            </button>
          </header>
          {state.repos.length === 0 ? (
            <p className="cv-dl-empty">分别关联前端、后端或其他服务。配置服务器上的 Git 目录后，Agent 可在排障时只读分析提交和源码差异。</p>
          ) : (
            <ul className="cv-dl-repos">
              {state.repos.map((r) => (
                <RepoRow key={r.id} repo={r} releases={state.releases} resources={resources} onEdit={() => setOpen({ kind: "edit", repo: r })} />
              ))}
            </ul>
          )}
        </section>
        <section className="cv-card cv-dl-panel" aria-labelledby="cv-dl-tickets">
          <header className="cv-dl-panel-head">
            <h3 id="cv-dl-tickets">故障工单</h3>
            <Link className="cv-btn cv-btn-sm" to={agentPath} state={{ draft: AGENT_DRAFT }}>
              <Bot size={14} aria-hidden="true" />
              让 Agent 排查
            </Link>
          </header>
          {state.tickets.length === 0 ? (
            <p className="cv-dl-empty">
              <TicketIcon size={15} aria-hidden="true" />
              让 Agent 排查异常并生成工单，在这里复制提示词给 Codex。
            </p>
          ) : (
            <>
              <ul className="cv-dl-tickets">
                {tickets.map((t) => (
                  <TicketRow key={t.id} ticket={t} repos={state.repos} onOpen={() => openTicket(t.id)} />
                ))}
              </ul>
              {state.tickets.length > tickets.length ? (
                <button type="button" className="cv-btn cv-btn-ghost cv-dl-more" onClick={() => setTicketsShown((n) => n + MORE_TICKETS)}>
                  显示更多工单
                </button>
              ) : null}
            </>
          )}
        </section>
      </div>

      {open ? (
        <RepoDialog
          key={open.kind === "edit" ? open.repo.id : "new"}
          editing={open.kind === "edit" ? open.repo : null}
          resources={resources}
          saving={saving}
          onSave={save}
          onClose={closeAll}
        />
      ) : ticketId !== null ? (
        <TicketDialog
          key={ticketId}
          ticket={state.tickets.find((t) => t.id === ticketId)}
          releases={state.releases}
          alerts={alerts}
          saving={saving}
          onSave={save}
          onClose={closeAll}
        />
      ) : null}
    </div>
  );
}
