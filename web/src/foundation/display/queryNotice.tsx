import { createContext, useContext } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { CircleAlert, RotateCw } from "lucide-react";
import { Link } from "react-router";
import { errorMessage } from "./errorLine";
import { clock } from "./time";

/** What the notice needs of a query's result (the fields of react-query's result of the same names). */
export interface NoticeQuery {
  data: unknown;
  error: unknown;
  isError: boolean;
  isFetching: boolean;
  dataUpdatedAt: number;
  refetch: () => unknown;
}

export function staleText(updatedAtMs: number, error: unknown): string {
  const at = updatedAtMs > 0 ? clock(updatedAtMs / 1000) : "—";
  return "数据可能已过期 · 最后更新 " + at + " · " + errorMessage(error);
}

/** True inside a view whose own stale notice already shows: one line says it for the whole view. */
export const StaleShown = createContext(false);

// One press retries every failed read on screen, so a line that stood for others leaves none behind.
function RetryButton({ query }: { query: NoticeQuery }) {
  const client = useQueryClient();
  const retry = () => {
    void query.refetch();
    void client.refetchQueries({ type: "active", predicate: (q) => q.state.status === "error" }, { cancelRefetch: false });
  };
  return (
    <button type="button" className="cv-btn cv-btn-sm" disabled={query.isFetching} onClick={retry}>
      <RotateCw size={14} aria-hidden="true" className={query.isFetching ? "cv-spin" : undefined} /> 重试
    </button>
  );
}

/**
 * The state line of a view's main query: after a failed refetch the earlier data stays and this line says it
 * may be old; a failure with nothing to show stands in place of the content with a way to retry or reconnect.
 * Shows nothing while the query is fine.
 */
export function QueryNotice({ query }: { query: NoticeQuery }) {
  const outerStale = useContext(StaleShown);
  if (!query.isError) return null;
  if (query.data === undefined) {
    return (
      <div className="cv-error-line cv-query-failed" role="alert">
        <CircleAlert size={16} aria-hidden="true" />
        <span className="cv-query-text">{errorMessage(query.error)}</span>
        <span className="cv-query-actions">
          <RetryButton query={query} />
          <Link className="cv-btn cv-btn-sm" to="/connect">
            切换连接
          </Link>
        </span>
      </div>
    );
  }
  if (outerStale) return null;
  return (
    <div className="cv-stale-line" role="status">
      <CircleAlert size={16} aria-hidden="true" />
      <span className="cv-query-text">{staleText(query.dataUpdatedAt, query.error)}</span>
      <span className="cv-query-actions">
        <RetryButton query={query} />
      </span>
    </div>
  );
}
