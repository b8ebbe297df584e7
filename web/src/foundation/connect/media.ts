// Media queries the connect screen lays itself out by; the drawn copy in index.html follows them too.
export const NARROW = "(max-width: 760px)";
export const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";
