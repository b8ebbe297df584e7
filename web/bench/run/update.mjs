// The update pipeline end to end: a 16 MiB and a 128 MiB release made with corvane-publish,
// served over HTTPS on loopback (throwaway CA), installed by the host's own updater (check,
// download, digest, signature, unpack, swap) against `curl | tee >(sha256sum) | tar xz` of
// the same archive in the same run; wall time and peak RSS of each.
import { execFileSync, spawn } from "node:child_process";
import { closeSync, createReadStream, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, writeSync } from "node:fs";
import https from "node:https";
import { tmpdir } from "node:os";
import path from "node:path";
import { randomBytes } from "node:crypto";
import { fileURLToPath } from "node:url";
import { figure, median, pending, reason, repeat } from "./lib.mjs";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const BIN = process.env.BENCH_BIN_DIR ?? path.join(ROOT, "build-bench/bin");
const MIB = 1 << 20;
const SIZES = [16, 128];
const LIMIT_MS = 180_000;
const SERVER_LIFE_MS = 20 * 60_000;

const work = mkdtempSync(path.join(tmpdir(), "corvane-bench-update-"));
const at = (...p) => path.join(work, ...p);

function throwawayPki() {
  writeFileSync(at("ext.cnf"), "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
  const sh = (args) => execFileSync("openssl", args, { cwd: work, stdio: "ignore" });
  sh(["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
    "-days", "1", "-subj", "/CN=Corvane Bench CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"]);
  sh(["req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"]);
  sh(["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out", "server.pem", "-days", "1", "-extfile", "ext.cnf"]);
}

/** Bytes that do not compress, so the archive keeps the size. */
function writeNoise(file, bytes) {
  const fd = openSync(file, "w");
  for (let left = bytes; left > 0; left -= MIB) writeSync(fd, randomBytes(Math.min(MIB, left)));
  closeSync(fd);
}

// "/r<size>/…": any manifest name answers that release's manifest, any archive name its archive.
function startServer() {
  const server = https.createServer({ key: readFileSync(at("server.key")), cert: readFileSync(at("server.pem")) }, (req, res) => {
    const m = /^\/r(\d+)\/.*?([^/]+)$/.exec(new URL(req.url ?? "/", "https://x").pathname);
    const dir = m && at("out-" + m[1]);
    const name = m && (m[2].endsWith(".json") ? "update-linux-amd64.json" : m[2].endsWith(".tar.gz") ? m[2] : null);
    if (!dir || !name || req.method !== "GET") return res.writeHead(404).end();
    const file = path.join(dir, name);
    let size;
    try {
      size = statSync(file).size;
    } catch {
      return res.writeHead(404).end();
    }
    res.writeHead(200, { "Content-Type": name.endsWith(".json") ? "application/json" : "application/gzip", "Content-Length": size });
    createReadStream(file, { highWaterMark: 256 * 1024 }).pipe(res);
  });
  server.keepAliveTimeout = 1000;
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

/** Runs argv under `corvane_bench_update measure`: wall ms and peak RSS (KiB) of it and its children. */
function measure(argv) {
  return new Promise((resolve, reject) => {
    const child = spawn(path.join(BIN, "corvane_bench_update"), ["measure", "--", ...argv], { stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    let err = "";
    const timer = setTimeout(() => child.kill("SIGKILL"), LIMIT_MS);
    child.stdout.on("data", (c) => (out += c));
    child.stderr.on("data", (c) => (err += c));
    child.on("exit", () => {
      clearTimeout(timer);
      const [ms, kib, code] = out.trim().split(/\s+/).map(Number);
      if (code !== 0) reject(new Error(`${argv.slice(0, 2).join(" ")} failed (${code}): ${err.trim()}`));
      else resolve({ ms, mib: kib / 1024 });
    });
  });
}

let server;
try {
  throwawayPki();
  const publish = path.join(BIN, "corvane-publish");
  const key = execFileSync(publish, ["keygen", at("sk"), at("pk")], { encoding: "utf8" }).trim();
  server = await startServer();
  const life = setTimeout(() => server.close(), SERVER_LIFE_MS);
  life.unref();
  const base = `https://127.0.0.1:${server.address().port}`;

  const results = {};
  for (const size of SIZES) {
    // Just under the size: the archive may be at most 128 MiB.
    const tree = at("tree-" + size);
    mkdirSync(path.join(tree, "data"), { recursive: true });
    writeFileSync(path.join(tree, "corvane"), "new exe\n", { mode: 0o755 });
    writeNoise(path.join(tree, "data", "payload.bin"), size * MIB - 256 * 1024);
    const root = `${base}/r${size}`;
    execFileSync(publish, ["pack", "--key", at("sk"), "--version", "0.1.20", "--server", root + "/clients", "--notes", "bench", tree, at("out-" + size)], { stdio: "ignore" });
    rmSync(tree, { recursive: true, force: true });
    const archive = readdirSync(at("out-" + size)).find((f) => f.endsWith(".tar.gz"));
    const bases = [root + "/p/releases", root + "/m/-/releases", root + "/clients"].join(",");

    const runs = await repeat(async () => {
      const app = at("run", "app");
      const plain = at("run", "plain");
      rmSync(at("run"), { recursive: true, force: true });
      mkdirSync(app, { recursive: true });
      mkdirSync(plain, { recursive: true });
      writeFileSync(path.join(app, "corvane"), "old exe\n", { mode: 0o755 });
      const ours = await measure([path.join(BIN, "corvane_bench_update"), "install", "--bases", bases, "--key", key, "--ca", at("ca.pem"), "--dir", app]);
      if (readFileSync(path.join(app, "corvane"), "utf8") !== "new exe\n") throw new Error("the updater did not install the release");
      const url = `${root}/clients/${archive}`;
      const pipeline = `set -o pipefail; curl -sS --cacert '${at("ca.pem")}' '${url}' | tee >(sha256sum >/dev/null) | tar xz -C '${plain}'`;
      const curl = await measure(["bash", "-c", pipeline]);
      return { ours, curl };
    });
    results[size] = {
      ms: median(runs.map((r) => r.ours.ms)),
      mib: median(runs.map((r) => r.ours.mib)),
      curlMs: median(runs.map((r) => r.curl.ms)),
      curlMib: median(runs.map((r) => r.curl.mib)),
    };
    rmSync(at("out-" + size), { recursive: true, force: true });
  }

  const [small, big] = SIZES.map((s) => results[s]);
  const curlName = "curl | tee >(sha256sum) | tar xz";
  figure({ name: "update pipeline: 128 MiB end to end", value: big.ms, unit: "ms", baseline: big.curlMs, baselineName: curlName, target: "≤ 1.3×", maxRatio: 1.3 });
  figure({ name: "update pipeline: 16 MiB end to end", value: small.ms, unit: "ms", baseline: small.curlMs, baselineName: curlName, target: "—" });
  figure({
    name: "update pipeline: peak RSS at 128 MiB",
    value: big.mib,
    unit: "MiB",
    baseline: small.mib,
    baselineName: "the same at 16 MiB",
    target: "flat (≤ 1.1×), < 48 MiB",
    maxRatio: 1.1,
    max: 48,
  });
  figure({ name: "update pipeline: peak RSS at 128 MiB", value: big.mib, unit: "MiB", baseline: big.curlMib, baselineName: "largest process of " + curlName, target: "—" });
} catch (err) {
  console.error("bench update:", err?.stack ?? err);
  pending("update pipeline", reason(err), "≤ 1.3×; < 48 MiB");
  process.exitCode = 1;
} finally {
  server?.close();
  rmSync(work, { recursive: true, force: true });
}
