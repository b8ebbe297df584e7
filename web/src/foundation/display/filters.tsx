// Filter controls shared by list screens; their values live in the address so a link keeps them.
import "./filters.css";
import { useCallback, useRef, useState } from "react";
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

/** Up to this many choices a field holds every option at all times. */
const ALL_CHOICES_UP_TO = 120;

/** Rough drawn width of a label: wide (CJK) characters count twice. */
const labelWidth = (s: string) => [...s].reduce((n, ch) => n + (ch.charCodeAt(0) > 0x2e7f ? 2 : 1), 0);

/**
 * The options a field holds while nobody is using it: the first, the chosen one and the widest,
 * so it shows the same value at the same width. Thousands of options would cost style and
 * layout work on every change of the screen around them.
 */
export function restingChoices(choices: readonly Choice[], value: string): readonly Choice[] {
  if (choices.length <= ALL_CHOICES_UP_TO) return choices;
  let widest = choices[0];
  for (const c of choices) if (labelWidth(c.label) > labelWidth(widest.label)) widest = c;
  return choices.filter((c, i) => i === 0 || c.value === value || c === widest);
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
  // Every option is there from the first touch (pointer or focus) until the field is left.
  const [inUse, setInUse] = useState(false);
  const shown = inUse ? choices : restingChoices(choices, value);
  return (
    <select
      className="cv-select cv-filter-choice"
      aria-label={label}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      onPointerDown={() => setInUse(true)}
      onFocus={() => setInUse(true)}
      onBlur={() => setInUse(false)}
    >
      {shown.map((c) => (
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
