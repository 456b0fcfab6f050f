// The style that cuts a text to a number of lines with an ellipsis, shared
// by the map's cards and the lists that show cards (the Inbox, the excerpt
// list). Kept apart from the map's card component, which needs React Flow.
import type { CSSProperties } from "react";

export function clampedLines(lines: number): CSSProperties {
  return { display: "-webkit-box", WebkitLineClamp: lines, WebkitBoxOrient: "vertical", overflow: "hidden" };
}
