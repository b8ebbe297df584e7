// The health wall with the demo data, drawn until idle, against React alone drawing as many
// plain elements; both are the feature's own hooks. "?part=wall" or "?part=base" draws only one,
// so that each is the first drawing of a fresh page: drawn after the wall in the same page, the
// baseline would find React's code already warmed by it.
import { benchHealthBaseline, benchHealthWall } from "../../src/overview/health/bench";

const part = new URLSearchParams(location.search).get("part");

(window as any).benchHealth = async () => ({
  wall: part === "base" ? undefined : await benchHealthWall(),
  base: part === "wall" ? undefined : await benchHealthBaseline(),
});
