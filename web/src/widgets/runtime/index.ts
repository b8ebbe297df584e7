// The display-code runtime as the page uses it.
export { DisplayCodeFrame, type DisplayCodeFrameProps } from "./DisplayCodeFrame";
export { frameHeight, FRAME_CSP, type ThemeSnapshot } from "./document";
export { loadRuntime } from "./loader";
