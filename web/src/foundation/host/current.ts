import { detectHost } from "./detect";
import { createHostRuntime } from "./runtime";

// Detected once, when the page script loads: the desktop shell injects its
// bridge and the mobile shell its "Capacitor" global before any page script.
export const host = createHostRuntime(window, detectHost(window));
