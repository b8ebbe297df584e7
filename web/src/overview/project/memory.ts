// Project memory: Markdown whose loader marks its sources with one-line comments.

const SOURCE_COMMENT = /<!-- source:[^\n]*?-->/g;

/** Removes every "<!-- source: … -->" that starts and ends on the same line; split ones stay. */
export function stripSourceComments(text: string): string {
  return text.replace(SOURCE_COMMENT, "");
}

export type SourceChip = { key: string; text: string; loadedAt?: string };

export function sourceChipText(source: { path?: string; serverId?: string }): string {
  return (source.serverId ? source.serverId + ":" : "") + (source.path ?? "");
}
