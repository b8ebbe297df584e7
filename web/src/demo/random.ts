// Park–Miller minimal standard generator: the demo data must be the same on
// every load, so the series draw from this fixed sequence instead of Math.random.
export const MULTIPLIER = 16_807;
export const MODULUS = 2_147_483_647; // 2^31 - 1

export type Random = () => number;

export function createRandom(seed = 7): Random {
  let state = seed;
  return () => {
    state = (state * MULTIPLIER) % MODULUS;
    return (state - 1) / (MODULUS - 1);
  };
}
