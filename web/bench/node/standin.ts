// What the flood and overview benchmarks need of the browser tests' stand-in server.
export { startStandin, type Standin } from "../../e2e/standin/server";
export { demoBackend } from "../../e2e/standin/demo-backend";
export { bigData, BIG, BIG_TASK_PROJECT } from "../../e2e/standin/big";
