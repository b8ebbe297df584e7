// The health wall with the demo data, drawn until idle, against React alone drawing as many
// plain elements; both are the feature's own hooks.
import { benchHealthBaseline, benchHealthWall } from "../../src/overview/health/bench";

(window as any).benchHealth = async () => ({ wall: await benchHealthWall(), base: await benchHealthBaseline() });
