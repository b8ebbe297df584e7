import { useEffect, useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { CircleArrowUp, LoaderCircle, RefreshCw } from "lucide-react";
import { api, invalidate, queryClient, RequestError } from "../foundation/api/request";
import type { Connection } from "../foundation/connections/store";
import { LINKS } from "../foundation/connect/config";
import { CopyButton } from "../foundation/display/copyButton";
import { ErrorLine, errorMessage } from "../foundation/display/errorLine";
import { Panel } from "./Panel";
import {
  POLL_MS,
  STALE_MS,
  STALE_TEXT,
  adoptedTarget,
  busyText,
  currentVersion,
  followEnded,
  idleLines,
  inProgress,
  statusPath,
  upgradeKey,
  type UpdateStatus,
  updateStatusShape,
} from "./upgrade";

// The upgrade script sits beside the installer on the download server.
export const UPGRADE_COMMAND = `curl -fsSL ${LINKS.download}/upgrade.sh | sudo bash`;

function readFollowed(key: string): string | null {
  try {
    return window.sessionStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeFollowed(key: string, version: string | null): void {
  try {
    if (version === null) window.sessionStorage.removeItem(key);
    else window.sessionStorage.setItem(key, version);
  } catch {
    // Without session storage the upgrade is still followed while the page stays open.
  }
}

type Settings = { version?: string; updateAPI?: unknown } | undefined;

export function UpgradePanel({ connection, settings, settingsError }: { connection: Connection; settings: Settings; settingsError?: unknown }) {
  const key = upgradeKey(connection.id);
  const queryKey = ["update", connection.id];
  const [followed, setFollowedState] = useState<string | null>(() => readFollowed(key));
  const [sending, setSending] = useState(false);
  const [error, setError] = useState("");
  // Set after following timed out: the stuck status no longer counts as a running upgrade.
  const [gaveUp, setGaveUp] = useState(false);
  const followedRef = useRef(followed);
  followedRef.current = followed;
  const gaveUpRef = useRef(gaveUp);
  gaveUpRef.current = gaveUp;

  const setFollowed = (v: string | null) => {
    writeFollowed(key, v);
    followedRef.current = v;
    setFollowedState(v);
  };

  const offered = !!settings?.updateAPI;
  const status = useQuery<UpdateStatus>({
    queryKey,
    // Read at call time: following switches the request to the one without a fresh check.
    queryFn: ({ signal }) => api.get<UpdateStatus>(statusPath(followedRef.current !== null), signal, updateStatusShape),
    enabled: offered && !sending,
    retry: false,
    staleTime: 0,
    refetchOnMount: "always",
    refetchOnWindowFocus: false,
    refetchInterval: (q) =>
      followedRef.current !== null || (!gaveUpRef.current && inProgress(q.state.data?.phase)) ? POLL_MS : false,
  });
  const data = status.data;

  // Following ends on a final answer; an upgrade started elsewhere is followed too.
  useEffect(() => {
    if (!data) return;
    if (followed !== null) {
      if (followEnded(data, followed)) {
        setFollowed(null);
        void invalidate("settings");
      }
      return;
    }
    const adopted = gaveUp ? null : adoptedTarget(data, followed);
    if (adopted) setFollowed(adopted);
  }, [data, followed, gaveUp]);

  // Ten minutes without a change of version, phase or running version: give up following.
  useEffect(() => {
    if (followed === null) return;
    const timer = setTimeout(() => {
      setFollowed(null);
      setGaveUp(true);
      setError(STALE_TEXT);
      void invalidate("settings");
    }, STALE_MS);
    return () => clearTimeout(timer);
  }, [followed, data?.phase, data?.current]);

  const busy = followed !== null || (!gaveUp && inProgress(data?.phase)) || sending;

  const check = () => {
    setError("");
    setGaveUp(false);
    void status.refetch();
  };

  const upgrade = async () => {
    const version = data?.latest;
    if (!version || busy) return;
    setError("");
    setGaveUp(false);
    setSending(true);
    setFollowed(version);
    await queryClient.cancelQueries({ queryKey });
    try {
      const answer = await api.post<UpdateStatus>("/api/update", { version }, updateStatusShape);
      queryClient.setQueryData(queryKey, answer);
    } catch (err) {
      if (err instanceof RequestError && err.status === 0) {
        // No answer: the server is already restarting; ask again from scratch.
        queryClient.removeQueries({ queryKey, exact: true });
      } else {
        setFollowed(null);
        setError(errorMessage(err));
      }
    } finally {
      setSending(false);
    }
  };

  const demo = connection.kind === "demo";
  let content;
  if (!settings && settingsError) {
    content = <ErrorLine error={settingsError} />;
  } else if (!settings) {
    content = <p className="cv-set-text cv-muted">读取版本中…</p>;
  } else {
    const version = currentVersion(data, settings.version);
    const errorText = error || (status.isError && !busy ? errorMessage(status.error) : "");
    content = (
      <>
        <div className="cv-set-row">
          <span>
            {"当前版本\u3000"}
            <code className="cv-set-code">{version}</code>
          </span>
          {demo ? <span className="cv-set-note">演示，不更新真实服务器</span> : null}
          {offered && !busy ? (
            <button type="button" className="cv-btn cv-btn-sm" onClick={check} disabled={status.isFetching}>
              <RefreshCw size={14} className={status.isFetching ? "cv-spin" : undefined} aria-hidden="true" />
              检查更新
            </button>
          ) : null}
        </div>
        {!offered ? (
          <div className="cv-set-stack">
            <p className="cv-set-text">
              此版本尚无升级接口，聊天可照常使用。首次在服务器终端执行下面一行，之后可在这里直接升级。
            </p>
            <div className="cv-set-command">
              <code>{UPGRADE_COMMAND}</code>
              <CopyButton value={UPGRADE_COMMAND} label="复制命令" />
            </div>
          </div>
        ) : busy ? (
          <p className="cv-set-busy" role="status">
            <LoaderCircle size={15} className="cv-spin" aria-hidden="true" />
            {busyText(data, status.isError)}
          </p>
        ) : (
          idleLines(gaveUp ? undefined : data).map((line, i) => {
            switch (line.kind) {
              case "reason":
                return (
                  <p key={i} className="cv-set-text cv-muted">
                    {line.text}
                  </p>
                );
              case "failed":
                return (
                  <p key={i} className="cv-set-danger">
                    {line.text}
                  </p>
                );
              case "done":
                return (
                  <div key={i} className="cv-set-row">
                    <span>{line.text}</span>
                    <button type="button" className="cv-btn cv-btn-sm" onClick={() => window.location.reload()}>
                      刷新客户端
                    </button>
                  </div>
                );
              case "available":
                return (
                  <div key={i} className="cv-set-stack">
                    <span>
                      {"新版本\u3000"}
                      <code className="cv-set-code">{line.version}</code>
                    </span>
                    <p className="cv-set-text cv-muted">升级会短暂重启服务并中断当前 Agent 任务，保留原配置和数据。</p>
                    <div>
                      <button type="button" className="cv-btn cv-btn-primary" onClick={() => void upgrade()}>
                        <CircleArrowUp size={15} aria-hidden="true" />
                        一键升级
                      </button>
                    </div>
                  </div>
                );
              default:
                return (
                  <p key={i} className="cv-set-text cv-muted">
                    当前已是最新版本
                  </p>
                );
            }
          })
        )}
        {errorText ? <p className="cv-set-danger">{errorText}</p> : null}
      </>
    );
  }

  return (
    <Panel icon={<CircleArrowUp size={18} />} title="服务端升级" description="打开设置时自动检查新版本">
      {content}
    </Panel>
  );
}
