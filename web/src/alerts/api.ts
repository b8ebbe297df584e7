import { useCallback, useState } from "react";
import { api, invalidate } from "../foundation/api/request";
import { obj } from "../foundation/api/shape";
import { errorMessage } from "../foundation/display/errorLine";
import { notify } from "../foundation/display/notices";
import { bulkSummary, type Alert, type BulkFailure } from "./model";

const seg = encodeURIComponent;

export type AlertChange = "ack" | "resolve";

const postChange = (id: string, change: AlertChange) => api.post(`/api/alerts/${seg(id)}/${change}`, {});

/** Asks the server to acknowledge or close an alert; the lists refetch whatever the answer. */
export async function changeAlert(id: string, change: AlertChange): Promise<boolean> {
  try {
    await postChange(id, change);
    return true;
  } catch (err) {
    notify(errorMessage(err), "error");
    return false;
  } finally {
    void invalidate("alerts", "overview", "project");
  }
}

// A long selection goes out a few requests at a time rather than all at once.
const BULK_PARALLEL = 4;

/** Sends each alert its own request and reports them all in one notice; returns the ids that failed. */
export async function changeAlerts(list: readonly Alert[], change: AlertChange): Promise<Set<string>> {
  const failures: BulkFailure[] = [];
  let next = 0;
  const worker = async () => {
    while (next < list.length) {
      const alert = list[next++];
      try {
        await postChange(alert.id, change);
      } catch (err) {
        failures.push({ alert, message: errorMessage(err) });
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(BULK_PARALLEL, list.length) }, worker));
  // Named in the order they were chosen, whichever answered first.
  failures.sort((a, b) => list.indexOf(a.alert) - list.indexOf(b.alert));
  notify(bulkSummary(change, list.length - failures.length, failures), failures.length ? "error" : "info");
  void invalidate("alerts", "overview", "project");
  return new Set(failures.map((f) => f.alert.id));
}

export async function deleteRule(id: string): Promise<boolean> {
  try {
    await api.delete(`/api/rules/${seg(id)}`);
    return true;
  } catch (err) {
    notify(errorMessage(err), "error");
    return false;
  } finally {
    void invalidate("project");
  }
}

/** Runs an action; the answer's output, or null after a failure (already shown as a notice). */
export async function runAction(id: string): Promise<string | null> {
  try {
    const res = await api.post<{ output?: unknown } | null>(`/api/actions/${seg(id)}/run`, {}, obj());
    const out = res && typeof res === "object" ? res.output : undefined;
    void invalidate("project", "activity");
    return typeof out === "string" ? out : out === undefined || out === null ? "" : String(out);
  } catch (err) {
    notify(errorMessage(err), "error");
    return null;
  }
}

/** Which alerts have a change in flight, so their buttons stay pressed only once. */
export function useAlertChanges() {
  const [pending, setPending] = useState<ReadonlySet<string>>(() => new Set());
  const run = useCallback(async (id: string, change: AlertChange) => {
    setPending((s) => new Set(s).add(id));
    try {
      await changeAlert(id, change);
    } finally {
      setPending((s) => {
        const next = new Set(s);
        next.delete(id);
        return next;
      });
    }
  }, []);
  return { pending, run };
}
