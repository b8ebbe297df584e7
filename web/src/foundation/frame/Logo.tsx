const SPOKES = Array.from({ length: 8 }, (_, i) => {
  const a = (i * Math.PI) / 4;
  const r1 = 5.6;
  const r2 = 9.6;
  return { x1: 16 + r1 * Math.cos(a), y1: 16 + r1 * Math.sin(a), x2: 16 + r2 * Math.cos(a), y2: 16 + r2 * Math.sin(a) };
});

export function Logo({ size = 32 }: { size?: number }) {
  return (
    <svg className="cv-logo" width={size} height={size} viewBox="0 0 32 32" aria-hidden="true" focusable="false">
      <rect width="32" height="32" rx="8.5" fill="var(--accent)" />
      <g stroke="var(--accent-ink)" strokeWidth="2.3" strokeLinecap="round">
        {SPOKES.map((s, i) => (
          <line key={i} x1={s.x1.toFixed(2)} y1={s.y1.toFixed(2)} x2={s.x2.toFixed(2)} y2={s.y2.toFixed(2)} />
        ))}
      </g>
      <circle cx="16" cy="16" r="3.3" fill="var(--s4)" />
    </svg>
  );
}
