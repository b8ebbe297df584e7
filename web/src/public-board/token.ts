// The share token of a public board: where it comes from and which forms are accepted.

/** Prefix of the tokens the Panel server issues for shared boards. */
export const SHARE_PREFIX = "sb_";
export const DEMO_PREFIX = "demo_";

const SHARE_TOKEN = new RegExp("^" + SHARE_PREFIX + "[0-9a-f]{48}$");

export type TokenCheck = { kind: "demo" | "share"; token: string } | { kind: "invalid" };

/** The token is the address fragment without "#". */
export function tokenFromHash(hash: string): string {
  return hash.startsWith("#") ? hash.slice(1) : hash;
}

/** Demo tokens are answered in the page; anything else must be a well-formed share token. */
export function checkToken(token: string): TokenCheck {
  if (token.startsWith(DEMO_PREFIX) && token.length > DEMO_PREFIX.length) return { kind: "demo", token };
  if (SHARE_TOKEN.test(token)) return { kind: "share", token };
  return { kind: "invalid" };
}
