import { queryOptions } from "@tanstack/react-query";
import { widgetShape } from "../../foundation/api/queries";
import { api, RequestError } from "../../foundation/api/request";
import { either, list, obj } from "../../foundation/api/shape";

const boardShape = either(list(widgetShape), obj({ board: list(widgetShape) }));

export const NO_RANGE_DATA = "无法获取该时间段的用量";

/** The overview board for another range; the chart reads its own widget's data from it. */
export async function getUsageForRange(widgetId: string, range: string, signal?: AbortSignal): Promise<Record<string, unknown>> {
  const answer = await api.get<unknown>("/api/boards/overview?range=" + encodeURIComponent(range), signal, boardShape);
  const list = Array.isArray(answer) ? answer : Array.isArray((answer as { board?: unknown })?.board) ? (answer as { board: unknown[] }).board : [];
  const widget = list.find((w) => !!w && typeof w === "object" && (w as { id?: unknown }).id === widgetId) as { data?: unknown } | undefined;
  if (!widget) throw new RequestError(NO_RANGE_DATA, 0);
  return widget.data && typeof widget.data === "object" ? (widget.data as Record<string, unknown>) : {};
}

export const usageRangeQuery = (widgetId: string, range: string) =>
  queryOptions({
    queryKey: ["overview", "usage", widgetId, range],
    queryFn: ({ signal }) => getUsageForRange(widgetId, range, signal),
    refetchInterval: 60_000,
  });
