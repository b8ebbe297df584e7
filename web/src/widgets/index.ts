// Widgets and boards: the card every board renders, the project board, pinned-tile code.
export { WidgetCard, WidgetBody, type WidgetCardProps, type WidgetRecord, type WidgetView, type MenuEntry } from "./WidgetCard";
export { ProjectBoard, type ProjectBoardProps } from "./ProjectBoard";
export { MiniCodeView, MINI_HEIGHT } from "./MiniCode";
export { BoardContext, type BoardInfo, type BoardProject } from "./board";
export { DisplayCodeFrame, type DisplayCodeFrameProps } from "./runtime/DisplayCodeFrame";
