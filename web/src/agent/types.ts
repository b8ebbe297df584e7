// Records of the agent chat as the Panel server sends them.

export type SessionSummary = {
  id: string;
  projectId: string;
  title: string;
  createdAt: string;
  updatedAt: string;
  items: number;
  turns?: number;
};

export type ToolCall = {
  callId: string;
  name: string;
  args?: Record<string, unknown> | null;
  result?: string;
  status: "running" | "done" | "error" | string;
  isError?: boolean;
};

export type AskQuestion = {
  id: string;
  question: string;
  multi?: boolean;
  options?: { label: string; description?: string }[];
};

export type Ask = {
  requestId: string;
  title?: string;
  kind?: "ask" | "confirm" | string;
  answered?: boolean;
  answer?: Record<string, string[] | string> | string | null;
  questions?: AskQuestion[];
};

export type AuthLink = {
  title?: string;
  instructions?: string;
  userCode?: string;
  url: string;
  relay?: boolean;
  provider?: string;
  done?: boolean;
};

export type FormField = {
  name: string;
  label?: string;
  type?: "text" | "password" | "number" | "textarea" | string;
  required?: boolean;
  placeholder?: string;
  value?: string;
};

export type CredentialForm = {
  requestId: string;
  title?: string;
  fields?: FormField[];
  submitted?: boolean;
  summary?: string;
};

export type Item = {
  id: string;
  role: "user" | "assistant" | "thinking" | "tool" | "ask" | "link" | "form" | "notice" | string;
  text?: string;
  at?: string;
  tool?: ToolCall;
  ask?: Ask;
  link?: AuthLink;
  form?: CredentialForm;
  level?: string;
  /** Page-side: the text is still arriving through deltas. */
  streaming?: boolean;
  /** Page-side: output arrived while the tool ran, so a finished step may preview it. */
  progressSeen?: boolean;
};

export type Transcript = {
  session: { id: string; projectId: string; title: string; createdAt?: string; updatedAt?: string; items: Item[] };
  busy: boolean;
  hasMore: boolean;
};

export type AgentEvent = { type?: unknown; data?: unknown };
