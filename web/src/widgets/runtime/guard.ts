// Time guards for display code. The frame shares the page's thread in some engines, so code
// that never yields would freeze the whole window: every loop body, function entry and catch
// block gets a call of the frame's clock (clock.ts). Runs in the page, with the compiler.
import { parse } from "acorn";

/** The name the guarded code calls; handed in as a parameter, never a global. */
export const GUARD_NAME = "__cvTick";

type Node = { type: string; start: number; end: number; [key: string]: unknown };
type Edit = { pos: number; text: string; close: boolean; depth: number };

const CALL = GUARD_NAME + "();";
const LOOPS = new Set(["ForStatement", "ForInStatement", "ForOfStatement", "WhileStatement", "DoWhileStatement"]);
const FUNCTIONS = new Set(["FunctionDeclaration", "FunctionExpression", "ArrowFunctionExpression"]);

const isNode = (v: unknown): v is Node => !!v && typeof v === "object" && typeof (v as Node).type === "string";

/** `js` (plain JavaScript) with the checks added; throws the parser's error on bad syntax. */
export function addGuards(js: string): string {
  const ast = parse(js, { ecmaVersion: "latest", sourceType: "script", allowReturnOutsideFunction: true }) as unknown as Node;
  const edits: Edit[] = [];
  const open = (pos: number, text: string, depth: number) => edits.push({ pos, text, close: false, depth });
  const close = (pos: number, text: string, depth: number) => edits.push({ pos, text, close: true, depth });

  // A check at the top of a block, after any directive prologue ("use strict" must stay first).
  const intoBlock = (block: Node, depth: number) => {
    let pos = block.start + 1;
    for (const s of block.body as Node[]) {
      if (typeof s.directive !== "string") break;
      pos = s.end;
    }
    open(pos, CALL, depth);
  };
  // A statement that is not a block becomes one with the check first.
  const guardStatement = (body: Node, depth: number) => {
    if (body.type === "BlockStatement") return intoBlock(body, depth);
    open(body.start, "{" + CALL, depth);
    close(body.end, "}", depth);
  };

  const visit = (node: Node, depth: number) => {
    if (LOOPS.has(node.type)) guardStatement(node.body as Node, depth);
    else if (FUNCTIONS.has(node.type)) {
      const body = node.body as Node;
      if (body.type === "BlockStatement") intoBlock(body, depth);
      else {
        open(body.start, "(" + GUARD_NAME + "(),", depth);
        close(body.end, ")", depth);
      }
    } else if (node.type === "CatchClause") intoBlock(node.body as Node, depth);
    for (const key in node) {
      const v = node[key];
      if (Array.isArray(v)) for (const c of v) isNode(c) && visit(c, depth + 1);
      else if (isNode(v)) visit(v, depth + 1);
    }
  };
  visit(ast, 0);

  // At one position: closers first (innermost first), then openers (outermost first).
  edits.sort((a, b) => b.pos - a.pos || (a.close === b.close ? (a.close ? b.depth - a.depth : a.depth - b.depth) : a.close ? 1 : -1));
  let out = js;
  for (const e of edits) out = out.slice(0, e.pos) + e.text + out.slice(e.pos);
  return out;
}
