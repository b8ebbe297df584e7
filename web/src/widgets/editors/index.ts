// The widget editors and the settings board picker.
export { BoardPicker, designBoardQuery } from "./BoardPicker";
export { default as ViewEditor, type ViewEditorProps } from "./ViewEditor";
export { default as RankingEditor, type RankingEditorProps } from "./RankingEditor";
