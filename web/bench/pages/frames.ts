// Twelve sandboxed inline frames of one document, laid out as the board lays out its widgets.
export function insertFrames(doc: string): void {
  const grid = document.getElementById("root")!;
  grid.style.cssText = "display:grid;grid-template-columns:repeat(4,300px);gap:12px";
  for (let k = 0; k < 12; k++) {
    const f = document.createElement("iframe");
    f.sandbox.add("allow-scripts");
    f.srcdoc = doc;
    f.style.cssText = "border:0;width:100%;height:120px";
    grid.appendChild(f);
  }
}
