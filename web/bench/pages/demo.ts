// The first generation of every demo series, as the first demo request pays it.
import { benchGenerateAll } from "../../src/demo/bench";

const generation = benchGenerateAll(1);
(window as any).benchResult = { generation, ready: performance.now() };
