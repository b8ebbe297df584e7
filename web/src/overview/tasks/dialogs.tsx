import { KeyRound, TerminalSquare } from "lucide-react";
import { Dialog } from "../../foundation/display/dialog";
import { copyText } from "../../foundation/display/copy";
import {
  commandPreview,
  commandWithToken,
  displayName,
  endText,
  fullTime,
  messageLine,
  startText,
  type Task,
} from "./model";
import { CopyIdButton, ProgressBlock, TaskPill } from "./parts";

export function TaskDetailDialog({ task, now, onClose }: { task: Task; now: number; onClose: () => void }) {
  const ref = task.externalId || task.id;
  return (
    <Dialog title="任务详情" onClose={onClose} className="cv-task-detail">
      <div className="cv-task-detail-head">
        <h3 className="cv-task-detail-name">{displayName(task)}</h3>
        <TaskPill status={task.status} />
      </div>
      <div className="cv-task-detail-progress">
        <ProgressBlock task={task} now={now} />
      </div>
      <p className="cv-task-detail-message">{messageLine(task)}</p>
      <dl className="cv-task-facts">
        <div>
          <dt>任务分组</dt>
          <dd>{task.group || "未分组"}</dd>
        </div>
        <div>
          <dt>{task.externalId ? "外部 ID" : "任务 ID"}</dt>
          <dd className="cv-task-id">
            <span className="cv-num">{ref}</span>
            <CopyIdButton value={ref} />
          </dd>
        </div>
        <div>
          <dt>开始时间</dt>
          <dd className="cv-num">{startText(task)}</dd>
        </div>
        <div>
          <dt>最近上报</dt>
          <dd className="cv-num">{fullTime(task.updatedAt)}</dd>
        </div>
        <div>
          <dt>结束时间</dt>
          <dd className="cv-num">{endText(task)}</dd>
        </div>
      </dl>
    </Dialog>
  );
}

const CLIPBOARD_FAILED = "无法访问剪贴板，请检查浏览器权限";

export function ReportDialog({ ingestUrl, token, onClose }: { ingestUrl: string; token: string; onClose: () => void }) {
  const noToken = !token;
  return (
    <Dialog
      title="任务上报接口"
      wide
      onClose={onClose}
      className="cv-task-report"
      footer={
        <>
          <button
            type="button"
            className="cv-btn"
            disabled={noToken}
            onClick={() => void copyText(token, "已复制上报密钥，请勿发送到对话中", CLIPBOARD_FAILED)}
          >
            <KeyRound size={15} aria-hidden="true" />
            复制上报密钥
          </button>
          <button
            type="button"
            className="cv-btn cv-btn-primary"
            disabled={noToken}
            onClick={() =>
              void copyText(commandWithToken(ingestUrl, token), "已复制含密钥的命令，请勿发送到对话中", CLIPBOARD_FAILED)
            }
          >
            <TerminalSquare size={15} aria-hidden="true" />
            复制完整命令（含密钥）
          </button>
        </>
      }
    >
      <p className="cv-task-report-text">
        在排队、开始、进度变化和结束时上报。同一任务沿用相同的 <code>externalId</code>，卡片会自动更新。
      </p>
      <pre className="cv-task-report-code" tabIndex={0} aria-label="上报命令">
        {commandPreview(ingestUrl)}
      </pre>
      <p className="cv-task-report-note">
        {"状态支持 queued、running、success、failed 和 cancelled。进度用 0–100 的数值，消息填在 message。上报 running 时可传入 startedAt，结束时可传入 finishedAt。"}
      </p>
    </Dialog>
  );
}
