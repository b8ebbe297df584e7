// Time guards for display code. The frame shares the page's thread in some engines, so code
// that never yields would freeze the whole window: every loop step, function entry and catch
// block gets a call of the frame's clock (clock.ts). Runs in the page, with the compiler, and
// reads the code with the compiler's own parser, so the page loads no second one.
import { parse } from "sucrase/dist/esm/parser";
import { TokenType as tt } from "sucrase/dist/esm/parser/tokenizer/types";

/** The name the guarded code calls; handed in as a parameter, never a global. */
export const GUARD_NAME = "__cvTick";

type Edit = { pos: number; text: string; close: boolean; depth: number };

const CALL = GUARD_NAME + "();";
const OPENERS = new Set<number>([tt.parenL, tt.bracketL, tt.braceL, tt.braceBarL, tt.dollarBraceL]);
const CLOSERS = new Set<number>([tt.parenR, tt.bracketR, tt.braceR, tt.braceBarR]);

/** `js` (plain JavaScript) with the checks added; throws the parser's error on bad syntax. */
export function addGuards(js: string): string {
  const { tokens, scopes } = parse(js, false, false, false);
  const edits: Edit[] = [];
  const open = (pos: number, text: string, depth: number) => edits.push({ pos, text, close: false, depth });
  const close = (pos: number, text: string, depth: number) => edits.push({ pos, text, close: true, depth });

  /** Index just past the bracket that closes the one at `i`. */
  const past = (i: number) => {
    let depth = 0;
    for (; i < tokens.length; i++) {
      if (OPENERS.has(tokens[i].type)) depth++;
      else if (CLOSERS.has(tokens[i].type) && --depth === 0) return i + 1;
    }
    return i;
  };
  // A check at the top of a block, after any directive prologue ("use strict" must stay first).
  const intoBlock = (brace: number, depth: number) => {
    let i = brace + 1;
    while (tokens[i]?.type === tt.string && tokens[i + 1]?.type === tt.semi) i += 2;
    open(tokens[i - 1].end, CALL, depth);
  };

  // Functions, methods and arrows: their scope starts at the parameters and ends with the body.
  const seen = new Set<number>();
  for (const s of scopes) {
    if (!s.isFunctionScope || (s.startTokenIndex === 0 && s.endTokenIndex >= tokens.length - 1)) continue;
    const depth = tokens[s.startTokenIndex].start;
    let i = s.startTokenIndex;
    // Past `async` or a function expression's own name, then past the parameters.
    if (tokens[i].type === tt.name && tokens[i + 1]?.type !== tt.arrow) i++;
    i = tokens[i]?.type === tt.parenL ? past(i) : i + 1;
    if (seen.has(i)) continue;
    seen.add(i);
    if (tokens[i]?.type === tt.arrow) {
      i++;
      if (tokens[i].type === tt.braceL) intoBlock(i, depth);
      else {
        open(tokens[i].start, "(" + GUARD_NAME + "(),", depth);
        close(tokens[s.endTokenIndex - 1].end, ")", depth);
      }
    } else if (tokens[i]?.type === tt.braceL) intoBlock(i, depth);
  }

  // Loops: the condition of `while` (and of `do … while`) and of `for (;;)` runs on every step;
  // `for … in` and `for … of` get the check in their body.
  const forEnds = new Map<number, number>();
  for (const s of scopes) if (!s.isFunctionScope && tokens[s.startTokenIndex]?.type === tt._for) forEnds.set(s.startTokenIndex, s.endTokenIndex);
  tokens.forEach((t, k) => {
    const depth = t.start;
    if (t.type === tt._while && tokens[k + 1]?.type === tt.parenL) open(tokens[k + 1].end, GUARD_NAME + "(),", depth);
    else if (t.type === tt._catch) {
      const i = tokens[k + 1]?.type === tt.parenL ? past(k + 1) : k + 1;
      if (tokens[i]?.type === tt.braceL) intoBlock(i, depth);
    } else if (t.type === tt._for) {
      let p = k + 1;
      while (tokens[p] && tokens[p].type !== tt.parenL) p++; // for await (
      const end = past(p);
      // Semicolons directly inside the header make it a counting loop.
      const semis: number[] = [];
      let d = 0;
      for (let i = p; i < end; i++) {
        if (OPENERS.has(tokens[i].type)) d++;
        else if (CLOSERS.has(tokens[i].type)) d--;
        else if (d === 1 && tokens[i].type === tt.semi) semis.push(i);
      }
      if (semis.length === 2) {
        const empty = semis[1] === semis[0] + 1;
        open(tokens[semis[0]].end, GUARD_NAME + "()" + (empty ? ",true" : ","), depth);
      } else if (tokens[end]?.type === tt.braceL) intoBlock(end, depth);
      else if (tokens[end]) {
        open(tokens[end].start, "{" + CALL, depth);
        close(tokens[(forEnds.get(k) ?? tokens.length) - 1].end, "}", depth);
      }
    }
  });

  // At one position: closers first (innermost first), then openers (outermost first).
  edits.sort((a, b) => b.pos - a.pos || (a.close === b.close ? (a.close ? a.depth - b.depth : b.depth - a.depth) : a.close ? 1 : -1));
  let out = js;
  for (const e of edits) out = out.slice(0, e.pos) + e.text + out.slice(e.pos);
  return out;
}
