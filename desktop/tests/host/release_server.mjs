// Releases for the window tests: packed and signed by the publisher, served
// from one loopback HTTPS server in the address forms of all three places.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import https from "node:https";
import { join } from "node:path";

export const TARGET = "linux-amd64";

// Packs and signs `tree` with a fresh key pair named `name`, kept under `home`.
export function publishTree(publisher, home, { name, port, version, notes, tree }) {
  const keys = join(home, `keys-${name}`);
  mkdirSync(keys);
  const publicKey = execFileSync(publisher, ["keygen", join(keys, "update.key"), join(keys, "update.pub")], { encoding: "utf8" }).trim();
  const out = join(home, `published-${name}`);
  execFileSync(publisher, [
    "pack", "--key", join(keys, "update.key"), "--version", version, "--server", `https://127.0.0.1:${port}/clients`,
    "--notes", notes, tree, out,
  ], { encoding: "utf8" });
  return {
    publicKey,
    manifest: readFileSync(join(out, `update-${TARGET}.json`)),
    archive: readFileSync(join(out, `corvane-${version}-${TARGET}.tar.gz`)),
  };
}

function serve(res, release, version, path) {
  const manifestName = `update-${TARGET}.json`;
  const archiveName = `corvane-${version}-${TARGET}.tar.gz`;
  const pages = ["/corvane/desktop/releases", "/corvane/desktop/-/releases"];
  const manifests = [...pages.map((p) => `${p}/latest/download/${manifestName}`), `/clients/${manifestName}`];
  const archives = [...pages.map((p) => `${p}/download/v${version}/${archiveName}`), `/clients/${archiveName}`];
  if (manifests.includes(path)) {
    res.writeHead(200, { "Content-Type": "application/json", "Content-Length": release.manifest.length });
    return res.end(release.manifest);
  }
  if (!archives.includes(path)) {
    res.writeHead(404, { "Content-Type": "text/plain" });
    return res.end("not found");
  }
  // 64 KiB every 40 ms, so that a download is seen in progress.
  res.writeHead(200, { "Content-Type": "application/gzip", "Content-Length": release.archive.length });
  let at = 0;
  const step = () => {
    if (res.destroyed) return;
    const chunk = release.archive.subarray(at, at + (64 << 10));
    at += chunk.length;
    if (at >= release.archive.length) return res.end(chunk);
    res.write(chunk);
    setTimeout(step, 40);
  };
  step();
}

// Answers 503 until a release is published; records every request in `hits`.
export async function startReleaseHost({ pki, version, hits = [] }) {
  let release = null;
  const srv = https.createServer({ key: readFileSync(pki.key), cert: readFileSync(pki.cert) }, (req, res) => {
    hits.push(req.url);
    if (!release) {
      res.writeHead(503);
      return res.end();
    }
    serve(res, release, version, new URL(req.url, "https://x").pathname);
  });
  await new Promise((resolve, reject) => {
    srv.once("error", reject);
    srv.listen(0, "127.0.0.1", resolve);
  });
  return {
    port: srv.address().port,
    publish: (r) => (release = r),
    // The three places' bases, as CORVANE_TEST_RELEASE_BASES takes them.
    bases() {
      const base = `https://127.0.0.1:${srv.address().port}`;
      return `${base}/corvane/desktop/releases,${base}/corvane/desktop/-/releases,${base}/clients`;
    },
    close: () => {
      srv.closeAllConnections();
      return new Promise((resolve) => srv.close(resolve));
    },
  };
}
