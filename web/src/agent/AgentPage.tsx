// The /agent route: the global conversation scope on a full page.
import { useLocation } from "react-router";
import { ChatView } from "./ChatView";
import { draftOf } from "./lazy";

export default function AgentPage() {
  const location = useLocation();
  return (
    <div className="cv-agent-page">
      <ChatView projectId={null} projectName={null} place="page" draft={draftOf(location.state)} />
    </div>
  );
}
