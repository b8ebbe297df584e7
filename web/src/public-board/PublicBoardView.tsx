// The page behind a shared board's link: no connection, no sign-in, no application frame.
import { useEffect, useMemo, useState } from "react";
import { Link, useLocation } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { RefreshCw } from "lucide-react";
import { ErrorLine } from "../foundation/display/errorLine";
import { Logo } from "../foundation/frame/Logo";
import { ThemeButton } from "../foundation/frame/ThemeButton";
import { useTheme } from "../foundation/frame/theme";
import { DisplayCodeFrame } from "../widgets/runtime/DisplayCodeFrame";
import { PublicReadError, readPublicBoard } from "./api";
import { DESIGN_FAILED, REFRESH_MS, designOf, headLine, pageData, pageStyle, sections } from "./model";
import { BoardSections } from "./Sections";
import { checkToken, tokenFromHash } from "./token";
import type { PublicBoard } from "./types";
import "./publicBoard.css";

export const publicBoardQuery = (token: string) => ({
  queryKey: ["public-status", token] as const,
  queryFn: ({ signal }: { signal?: AbortSignal }) => readPublicBoard(token, signal),
  enabled: checkToken(token).kind !== "invalid",
  // A failure stays on screen until the reader asks again.
  refetchInterval: (q: { state: { status: string } }) => (q.state.status === "error" ? false : REFRESH_MS),
  refetchIntervalInBackground: true,
  refetchOnWindowFocus: false,
  retry: false,
  staleTime: 0,
  gcTime: 0,
});

function scrollToSection(name: string) {
  document.getElementById("board-" + name)?.scrollIntoView({ behavior: "smooth", block: "start" });
}

function TopBar({ board, fetching, onRefresh, showSections }: { board?: PublicBoard; fetching: boolean; onRefresh?: () => void; showSections: boolean }) {
  const shown = board && showSections ? sections(board) : [];
  return (
    <header className="cv-pb-top">
      <Link to="/" className="cv-pb-brand" title="Corvane">
        <Logo size={26} />
        <span>Corvane</span>
      </Link>
      <span className="cv-pb-crumb">项目看板</span>
      <nav className="cv-pb-nav" aria-label="看板区块">
        {shown.map((s) => (
          <button key={s.name} type="button" className="cv-btn cv-btn-ghost cv-btn-sm" onClick={() => scrollToSection(s.name)}>
            {s.title}
          </button>
        ))}
      </nav>
      <span className="cv-pb-spacer" />
      {onRefresh ? (
        <button type="button" className="cv-icon-btn" aria-label="刷新看板" title="刷新看板" onClick={onRefresh} disabled={fetching}>
          <RefreshCw size={17} aria-hidden="true" className={fetching ? "cv-spin" : undefined} />
        </button>
      ) : null}
      <ThemeButton />
    </header>
  );
}

function Failure({ message, onReload }: { message: string; onReload: () => void }) {
  return (
    <div className="cv-pb-failure cv-card" role="alert">
      <p>{message}</p>
      <button type="button" className="cv-btn" onClick={onReload}>
        重新加载
      </button>
    </div>
  );
}

function Loading() {
  return (
    <div className="cv-pb-loading" role="status" aria-busy="true" aria-label="正在加载看板">
      <span className="cv-skel" style={{ width: "36%", height: 26 }} />
      <span className="cv-skel" style={{ width: "22%", height: 14 }} />
      <div className="cv-pb-loading-grid">
        {Array.from({ length: 4 }, (_, i) => (
          <span key={i} className="cv-skel" style={{ height: 108, borderRadius: 12 }} />
        ))}
      </div>
      <span className="cv-skel" style={{ height: 260, borderRadius: 12 }} />
    </div>
  );
}

/** Page-mode display code draws the whole body; a reported error brings back the built-in layout. */
function useDesignCode(board: PublicBoard | undefined) {
  const code = board ? designOf(board).code : undefined;
  const source = typeof code === "string" && code.trim() ? code : "";
  const [failed, setFailed] = useState<string | null>(null);
  useEffect(() => setFailed(null), [source]);
  return { source, failed: failed === source && source !== "", fail: () => setFailed(source) };
}

export default function PublicBoardView() {
  const { hash } = useLocation();
  const token = tokenFromHash(hash);
  const check = checkToken(token);
  const query = useQuery(publicBoardQuery(token));
  const dark = useTheme() === "dark";
  const board = query.isError ? undefined : query.data;
  const design = useDesignCode(board);
  const codeShown = !!board && design.source !== "" && !design.failed;
  const data = useMemo(() => (board ? pageData(board) : null), [board]);

  useEffect(() => {
    const before = document.title;
    const title = board?.title;
    document.title = title ? title + " · Corvane" : "项目看板 · Corvane";
    return () => {
      document.title = before;
    };
  }, [board?.title]);

  let body;
  if (check.kind === "invalid") {
    body = <Failure message={new PublicReadError("invalid").message} onReload={() => window.location.reload()} />;
  } else if (query.isError) {
    const message = query.error instanceof PublicReadError ? query.error.message : new PublicReadError("failed").message;
    body = <Failure message={message} onReload={() => void query.refetch()} />;
  } else if (!board) {
    body = <Loading />;
  } else {
    body = (
      <>
        <div className="cv-pb-head">
          <h1>{board.title || "项目看板"}</h1>
          <p className="cv-muted">{headLine(board, check.kind === "demo")}</p>
        </div>
        {codeShown ? (
          <DisplayCodeFrame
            code={design.source}
            data={data}
            title={board.title ?? ""}
            page
            onResult={(error) => {
              if (error) design.fail();
            }}
          />
        ) : (
          <>
            {design.failed ? (
              <div className="cv-pb-design-failed">
                <ErrorLine message={DESIGN_FAILED} />
              </div>
            ) : null}
            <BoardSections board={board} />
          </>
        )}
      </>
    );
  }

  const style = board ? pageStyle(designOf(board), dark) : undefined;
  return (
    <div className="cv-pb" style={style}>
      <TopBar
        board={board}
        fetching={query.isFetching}
        onRefresh={check.kind === "invalid" ? undefined : () => void query.refetch()}
        showSections={!codeShown}
      />
      <main className="cv-pb-main">{body}</main>
    </div>
  );
}
