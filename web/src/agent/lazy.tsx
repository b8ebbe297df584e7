// Light entry points: the chat itself loads on demand, so the frame and the project page stay small.
import { lazy, Suspense } from "react";
import { useLocation } from "react-router";
import { X } from "lucide-react";
import { Skeleton } from "../foundation/display/skeleton";

const ChatView = lazy(() => import("./ChatView").then((m) => ({ default: m.ChatView })));

/** The prepared prompt other screens hand over in the navigation state (`{ draft }`). */
export function draftOf(state: unknown): string | undefined {
  const d = state && typeof state === "object" ? (state as { draft?: unknown }).draft : undefined;
  return typeof d === "string" && d ? d : undefined;
}

function Loading({ onClose }: { onClose?: () => void }) {
  return (
    <div className="cv-chat-pending">
      {onClose ? (
        <div className="cv-chat-pending-head">
          <button type="button" className="cv-icon-btn" aria-label="关闭" title="关闭" onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </div>
      ) : null}
      <Skeleton kind="chat" />
    </div>
  );
}

/** The chat inside the frame's drawer: project-scoped on project pages, global elsewhere. */
export function AgentDrawerChat({ projectId, projectName, onClose }: { projectId: string | null; projectName: string | null; onClose: () => void }) {
  return (
    <Suspense fallback={<Loading onClose={onClose} />}>
      <ChatView projectId={projectId} projectName={projectName} place="drawer" onClose={onClose} />
    </Suspense>
  );
}

/** The project's "Agent" tab; a draft handed over in the navigation state lands in the composer. */
export function ProjectAgentTab({ project }: { project: { id: string; name?: string } }) {
  const location = useLocation();
  return (
    <Suspense fallback={<Loading />}>
      <ChatView key={project.id} projectId={project.id} projectName={project.name ?? null} place="tab" draft={draftOf(location.state)} />
    </Suspense>
  );
}
