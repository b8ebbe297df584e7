import { Placeholder } from "./Placeholder";

export default function BoardsPlaceholder() {
  return <Placeholder title="看板" />;
}
