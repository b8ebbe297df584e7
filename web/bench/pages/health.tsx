// The health wall with the demo data, drawn until idle, against React alone drawing as many
// plain elements; both are the feature's own hooks. "?part=wall" or "?part=base" draws only one,
// so that each is the first drawing of a fresh page: drawn after the wall in the same page, the
// baseline would find React's code already warmed by it.
// The page's palette and type, as "/health" has them: without them the wall laid out bare
// cards in the browser's default serif, looking up fallback fonts for every size and weight.
import "@fontsource/ibm-plex-sans/400.css";
import "@fontsource/ibm-plex-sans/500.css";
import "@fontsource/ibm-plex-sans/600.css";
import "@fontsource/ibm-plex-mono/400.css";
import "@fontsource/ibm-plex-mono/500.css";
import "../../src/app/styles.css";
import { benchHealthBaseline, benchHealthWall } from "../../src/overview/health/bench";

const part = new URLSearchParams(location.search).get("part");

// The app's document preloads these faces, so they are there before the wall draws (not timed).
const FACES = ["400 1em 'IBM Plex Sans'", "500 1em 'IBM Plex Sans'", "600 1em 'IBM Plex Sans'", "400 1em 'IBM Plex Mono'", "500 1em 'IBM Plex Mono'"];
const faces = () => Promise.all(FACES.map((f) => document.fonts.load(f, "A1")));

(window as any).benchHealth = async () => {
  await faces();
  return {
    wall: part === "base" ? undefined : await benchHealthWall(),
    base: part === "wall" ? undefined : await benchHealthBaseline(),
  };
};
