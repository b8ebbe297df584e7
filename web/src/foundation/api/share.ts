import { replaceEqualDeep } from "@tanstack/react-query";
import { useMemo, useRef, type DependencyList } from "react";

/**
 * A value worked out from its inputs, kept as the last one wherever it comes out equal (the query
 * library's own structural sharing): a view drawn from it skips every part whose input did not change.
 * Remembering it during the render is safe even for a render that is thrown away: only identities are
 * kept, never a content that differs.
 */
export function useSharedMemo<T>(make: () => T, deps: DependencyList): T {
  const last = useRef<T | undefined>(undefined);
  return useMemo(() => (last.current = replaceEqualDeep(last.current, make())), deps);
}
