// The page-weight floor: React and ReactDOM drawing one line of text.
import { createRoot } from "react-dom/client";

createRoot(document.getElementById("root")!).render(<p>React</p>);
