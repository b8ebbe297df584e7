export { AgentDrawerChat, ProjectAgentTab, draftOf } from "./lazy";
export { MarkdownBody } from "./MarkdownBody";
