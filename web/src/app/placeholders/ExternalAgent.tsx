import { Placeholder } from "./Placeholder";

export default function ExternalAgentPlaceholder() {
  return <Placeholder title="外置 Agent" />;
}
