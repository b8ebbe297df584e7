declare module "virtual:cv-display-runtime" {
  /** The frame runtime as one classic script. */
  export const script: string;
  /** The chart components' style sheet. */
  export const css: string;
}
