// The live stream's floor: a page that reads the same event stream and parses every event,
// nothing else. ?url=<stream address>&key=<bearer key>
const q = new URLSearchParams(location.search);
const w = window as any;
w.benchEvents = 0;
w.benchConnected = false;

async function read(): Promise<void> {
  const res = await fetch(q.get("url")!, { headers: { Authorization: "Bearer " + q.get("key") }, cache: "no-store" });
  w.benchConnected = true;
  const reader = res.body!.getReader();
  const decoder = new TextDecoder();
  let buffer = "";
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return;
    buffer += decoder.decode(value, { stream: true });
    const blocks = buffer.split("\n\n");
    buffer = blocks.pop() ?? "";
    for (const b of blocks) {
      const line = b.split("\n").find((l) => l.startsWith("data: "));
      if (line) {
        JSON.parse(line.slice(6));
        w.benchEvents++;
      }
    }
  }
}
void read();
