// What a board tells the cards inside it: whose board it is and the project it belongs to.
import { createContext, useContext } from "react";
import type { WidgetRecord } from "./model";

/** The parts of a project answer that widgets and their editors read. */
export type BoardProject = {
  summary?: {
    project?: { id?: string; name?: string };
    resources?: any[];
  };
  collectors?: any[];
  servers?: any[];
  board?: WidgetRecord[];
};

export type BoardInfo = {
  kind: "project" | "overview";
  projectId?: string;
  range?: string;
  detail?: BoardProject;
};

export const BoardContext = createContext<BoardInfo | null>(null);

export const useBoard = () => useContext(BoardContext);
