// A copy from the conversation whose selection crosses the pieces of one
// long block: the page writes the block's text itself instead of the
// browser's, which breaks the line at every piece's edge. Any other copy
// (within one row, across messages or blocks only, or reaching outside the
// list) is left to the browser as it is.
//
// Each row of the list is an element carrying `data-index` (its place) and,
// when its piece goes on in the next row, `data-piece-joins` (PieceJoin).
import type { ClipboardEvent } from "react";
import { joinCopiedRows, type CopiedRow, type PieceJoin } from "./copied_text";

/** The attribute a row's element carries when its piece goes on in the next row. */
export const PIECE_JOINS_ATTRIBUTE = "data-piece-joins";

function pieceJoin(row: Element): PieceJoin {
  const join = row.getAttribute(PIECE_JOINS_ATTRIBUTE);
  return join === "text" || join === "code" ? join : null;
}

/** The last position inside `row` that holds text, or its end. */
function lastTextEnd(row: Element): [Node, number] {
  const walker = row.ownerDocument.createTreeWalker(row, NodeFilter.SHOW_TEXT);
  let last: Text | null = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) if ((node as Text).data !== "") last = node as Text;
  return last ? [last, last.data.length] : [row, row.childNodes.length];
}

/** The part of `range` inside `row`. */
function clampTo(range: Range, row: Element): Range {
  const part = range.cloneRange();
  if (!row.contains(range.startContainer)) part.setStart(row, 0);
  if (!row.contains(range.endContainer)) part.setEnd(...lastTextEnd(row));
  return part;
}

/** The text the browser copies of `range`, read through the selection. */
function shownText(selection: Selection, range: Range): string {
  selection.removeAllRanges();
  selection.addRange(range);
  return selection.toString();
}

/** What the browser writes between two rows' stretches: read from the
 * two together, since the break it writes depends on the blocks on both
 * sides; a line break when the two do not read as the one and the other. */
function shownBetween(selection: Selection, before: Range, after: Range, first: string, second: string): string {
  const both = before.cloneRange();
  both.setEnd(after.endContainer, after.endOffset);
  const text = shownText(selection, both);
  if (text.length < first.length + second.length || !text.startsWith(first) || !text.endsWith(second)) return "\n";
  return text.slice(first.length, text.length - second.length);
}

/** The rows of `list` that `range` touches, in the order they are shown. */
function touchedRows(list: Element, range: Range): Element[] {
  return [...list.querySelectorAll(":scope > div > [data-index]")]
    .filter((row) => range.intersectsNode(row))
    .sort((a, b) => Number(a.getAttribute("data-index")) - Number(b.getAttribute("data-index")));
}

/** The text to copy of the selection in `list`, or null when the browser's
 * own copy is right (the selection crosses no piece's edge). */
export function copiedAcrossPieces(list: Element, selection: Selection): string | null {
  if (selection.rangeCount !== 1 || selection.isCollapsed) return null;
  const range = selection.getRangeAt(0);
  if (!list.contains(range.startContainer) || !list.contains(range.endContainer)) return null;
  const rows = touchedRows(list, range);
  if (!rows.slice(0, -1).some((row) => pieceJoin(row) !== null)) return null;
  const parts = rows.map((row) => clampTo(range, row));
  try {
    const copied: CopiedRow[] = rows.map((row, i) => ({ shown: shownText(selection, parts[i]!), raw: parts[i]!.toString(), join: pieceJoin(row) }));
    const between = parts.slice(1).map((part, i) => (copied[i]!.join === null ? shownBetween(selection, parts[i]!, part, copied[i]!.shown, copied[i + 1]!.shown) : ""));
    return joinCopiedRows(copied, between);
  } finally {
    selection.removeAllRanges();
    selection.addRange(range);
  }
}

/** The list's copy handler: writes the selection's text across pieces as
 * the answer has it. */
export function copyAcrossPieces(event: ClipboardEvent<HTMLElement>): void {
  const selection = event.currentTarget.ownerDocument.getSelection();
  if (!selection) return;
  const text = copiedAcrossPieces(event.currentTarget, selection);
  if (text === null) return;
  event.clipboardData.setData("text/plain", text);
  event.preventDefault();
}
