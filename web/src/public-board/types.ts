// The public board as the server answers it.
import type { Task } from "../overview/tasks/model";

export type Point = { t: number; v: number };

export type CardStyle = {
  title?: string;
  color?: string;
  span?: number;
  height?: number;
  kind?: string;
  code?: string;
};

export type SectionStyle = { title?: string; columns?: number; color?: string };

export type Design = {
  code?: string;
  order?: string[];
  width?: number;
  gap?: number;
  radius?: number;
  accent?: string;
  background?: string;
  darkBackground?: string;
  sections?: Record<string, SectionStyle>;
  cards?: Record<string, CardStyle>;
};

export type PublicCard = {
  id: string;
  title?: string;
  type?: string;
  unit?: string;
  style?: CardStyle;
  value?: unknown;
  spark?: unknown;
  series?: unknown;
  [field: string]: unknown;
};

export type ServiceDay = { day: number; ok?: number; warn?: number; down?: number };
export type PublicService = { id?: string; name?: string; status?: string; lastRun?: string | number | null; days?: ServiceDay[] };

export type PublicServer = {
  id?: string;
  name?: string;
  host?: string;
  status?: string;
  monitor?: { lastRun?: string | number | null; lastValues?: Record<string, unknown> } | null;
};

export type PublicGraph = { resources?: unknown[]; config?: Record<string, unknown> | null };

export type PublicBoard = {
  title?: string;
  at?: string;
  design?: Design;
  tasks?: boolean;
  logs?: Task[];
  servers?: PublicServer[];
  services?: PublicService[];
  graph?: PublicGraph | null;
  cards?: PublicCard[];
};
