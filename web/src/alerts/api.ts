import { useCallback, useState } from "react";
import { api, invalidate } from "../foundation/api/request";
import { obj } from "../foundation/api/shape";
import { errorMessage } from "../foundation/display/errorLine";
import { notify } from "../foundation/display/notices";

const seg = encodeURIComponent;

export type AlertChange = "ack" | "resolve";

/** Asks the server to acknowledge or close an alert; the lists refetch whatever the answer. */
export async function changeAlert(id: string, change: AlertChange): Promise<boolean> {
  try {
    await api.post(`/api/alerts/${seg(id)}/${change}`, {});
    return true;
  } catch (err) {
    notify(errorMessage(err), "error");
    return false;
  } finally {
    void invalidate("alerts", "overview", "project");
  }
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
