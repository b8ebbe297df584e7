// Timing helpers shared by the bench pages.

export const now = () => performance.now();
export const frame = () => new Promise<number>((r) => requestAnimationFrame(r));

/** Forces style and layout, so a measurement includes them. */
export function settle(): void {
  void document.body.offsetHeight;
}

/** Resolves at the next change under `el` (or after `limitMs`, with false). */
export function nextChange(el: Element, limitMs = 1000): Promise<boolean> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      mo.disconnect();
      resolve(false);
    }, limitMs);
    const mo = new MutationObserver(() => {
      clearTimeout(timer);
      mo.disconnect();
      resolve(true);
    });
    mo.observe(el, { subtree: true, childList: true, attributes: true, characterData: true });
  });
}

// The main thread's share of the next frame: from its animation callbacks until the task
// that follows its style, layout and paint.
export function renderCost(): Promise<number> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      const t0 = now();
      setTimeout(() => resolve(now() - t0), 0);
    }),
  );
}

export function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}
