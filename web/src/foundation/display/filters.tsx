// Filter controls shared by list screens; their values live in the address so a link keeps them.
import "./filters.css";
import { useCallback, useRef } from "react";
import { useLocation, useNavigate } from "react-router";
import { Search } from "lucide-react";

export type Choice = { value: string; label: string };

/** Values of the named address parameters ("" when absent) and a setter that keeps the others. */
export function useAddressFilters<K extends string>(names: readonly K[]): [Record<K, string>, (name: K, value: string) => void] {
  // Plain URLSearchParams over the location: the router's own search-params hook would
  // add its code to the start-up bundle, which every screen pays for.
  const { pathname, search, hash } = useLocation();
  const navigate = useNavigate();
  const params = new URLSearchParams(search);
  const values = {} as Record<K, string>;
  for (const n of names) values[n] = params.get(n) ?? "";
  // Two changes before the next render (a field cleared, then a choice) must both land.
  const latest = useRef(search);
  latest.current = search;
  const set = useCallback(
    (name: K, value: string) => {
      const next = new URLSearchParams(latest.current);
      if (value) next.set(name, value);
      else next.delete(name);
      const q = next.toString();
      latest.current = q ? "?" + q : "";
      // Typing in a search field should not leave one history entry per letter.
      navigate({ pathname, search: latest.current, hash }, { replace: true });
    },
    [navigate, pathname, hash],
  );
  return [values, set];
}

export function SearchField({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  return (
    <label className="cv-filter-search">
      <Search size={15} aria-hidden="true" />
      <input className="cv-input" type="search" placeholder={label} aria-label={label} value={value} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

export function ChoiceField({
  label,
  value,
  choices,
  onChange,
}: {
  label: string;
  value: string;
  choices: readonly Choice[];
  onChange: (v: string) => void;
}) {
  return (
    <select className="cv-select cv-filter-choice" aria-label={label} value={value} onChange={(e) => onChange(e.target.value)}>
      {choices.map((c) => (
        <option key={c.value} value={c.value}>
          {c.label}
        </option>
      ))}
    </select>
  );
}

/** Case-blind match of a typed search against any of the texts. */
export function matchesSearch(search: string, texts: readonly (string | undefined | null)[]): boolean {
  const q = search.trim().toLowerCase();
  if (!q) return true;
  return texts.some((t) => typeof t === "string" && t.toLowerCase().includes(q));
}
