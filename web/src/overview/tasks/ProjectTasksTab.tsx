import { useActiveConnection } from "../../foundation/connections/store";
import { ingestOf } from "./model";
import { TaskBoard } from "./TaskBoard";

/** The project's "业务任务" tab: the board, with the report interface of this project. */
export function ProjectTasksTab({ projectId, detail }: { projectId: string; detail: unknown }) {
  const conn = useActiveConnection();
  const { url, token } = ingestOf(detail, projectId, conn?.kind === "server" ? conn.url : "");
  return <TaskBoard projectId={projectId} ingestUrl={url} ingestToken={token} />;
}
