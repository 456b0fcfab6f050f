// What a key pressed on an outline row does, as a plain value the panel
// carries out.
import type { OutlineRow } from "./outline_rows";

export type OutlineAction =
  | { kind: "go"; index: number }
  | { kind: "move"; delta: -1 | 1 }
  | { kind: "indent" }
  | { kind: "outdent" }
  | { kind: "toggle" }
  | { kind: "delete" }
  | { kind: "select" }
  | { kind: "none" };

export interface OutlineKey {
  key: string;
  altKey?: boolean;
  shiftKey?: boolean;
}

/** The action of `key` on the row at `index`; changes to the tree are
 * "none" while the history is busy. */
export function outlineKeyAction(key: OutlineKey, rows: readonly OutlineRow[], index: number, findActive: boolean, busy: boolean): OutlineAction {
  const row = rows[index];
  if (!row) return { kind: "none" };
  const edit = (action: OutlineAction): OutlineAction => (busy ? { kind: "none" } : action);
  switch (key.key) {
    case "ArrowUp":
      return key.altKey ? edit({ kind: "move", delta: -1 }) : { kind: "go", index: index - 1 };
    case "ArrowDown":
      return key.altKey ? edit({ kind: "move", delta: 1 }) : { kind: "go", index: index + 1 };
    case "Tab":
      return edit({ kind: key.shiftKey ? "outdent" : "indent" });
    case "Home":
      return { kind: "go", index: 0 };
    case "End":
      return { kind: "go", index: rows.length - 1 };
    case "ArrowLeft": {
      if (row.hasChildren && !row.card.collapsed && !findActive) return { kind: "toggle" };
      const parent = parentRowIndex(rows, index);
      return parent === null ? { kind: "none" } : { kind: "go", index: parent };
    }
    case "ArrowRight": {
      if (row.hasChildren && row.card.collapsed && !findActive) return { kind: "toggle" };
      const next = rows[index + 1];
      return next && next.depth > row.depth ? { kind: "go", index: index + 1 } : { kind: "none" };
    }
    case "Delete":
      return edit({ kind: "delete" });
    case "Enter":
      return { kind: "select" };
    default:
      return { kind: "none" };
  }
}

/** The row of the card's parent: the nearest row above that is shallower. */
export function parentRowIndex(rows: readonly OutlineRow[], index: number): number | null {
  const depth = rows[index]!.depth;
  for (let i = index - 1; i >= 0; i--) if (rows[i]!.depth < depth) return i;
  return null;
}

/** The view fit when a row is selected: the card framed with room around
 * it, zoom kept readable and never far beyond the current one. */
export function outlineFitOptions(currentZoom: number, reducedMotion: boolean) {
  return { padding: 0.8, minZoom: 0.7, maxZoom: Math.max(0.95, currentZoom), duration: reducedMotion ? 0 : 180 };
}
