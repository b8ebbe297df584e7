// The stand-in Panel server with the demo data behind it, bundled for plain Node.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const HERE = path.dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  root: HERE,
  logLevel: "warn",
  ssr: { noExternal: true },
  build: {
    ssr: path.join(HERE, "node/standin.ts"),
    emptyOutDir: true,
    target: "node20",
    rolldownOptions: { output: { entryFileNames: "standin.mjs" } },
  },
});
