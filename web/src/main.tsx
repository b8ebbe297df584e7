import { createRoot } from "react-dom/client";

function App() {
  return <div>Corvane</div>;
}

createRoot(document.getElementById("root")!).render(<App />);
