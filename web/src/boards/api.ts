import { queryOptions } from "@tanstack/react-query";
import { api } from "../foundation/api/request";
import { list, obj, str, text } from "../foundation/api/shape";
import { boardList, type BoardOp, type SharedBoard } from "./model";

export const sharedBoardsShape = list(obj({ id: str, title: text, projectId: text, path: text }));

export const getSharedBoards = (signal?: AbortSignal) => api.get<unknown>("/api/shared-boards", signal, sharedBoardsShape).then(boardList);

/** The list is cached per connection. */
export const sharedBoardsQuery = (connectionId: string) =>
  queryOptions({ queryKey: ["shared-boards", connectionId], queryFn: ({ signal }) => getSharedBoards(signal) });

export function runBoardOp(op: BoardOp, board: SharedBoard): Promise<unknown> {
  if (op === "save") return api.post("/api/shared-boards", { op, board });
  return api.post("/api/shared-boards", { op, id: board.id });
}
