// The rows of the conversation's windowed list. A message is one row, but
// an answer may be megabytes of Markdown (half a million blocks), more than
// a page can hold drawn at once: a long answer, stored or streaming, is one
// row per part of its blocks, so the list mounts only the parts near its
// view. Pure functions; the list draws the rows.
import { GrowingNote, type GrowingNoteView, type MarkdownBlock, type NotePart } from "../cards";
import type { ChatMessage } from "../ipc";

/** A stored answer up to this long is one row, its blocks (a few hundred
 * at most) drawn at once as any message's are, and parsed only once it
 * comes near the view; a longer one is read when the thread opens, a slice
 * a frame, and drawn in parts. */
export const LONG_ANSWER_CHARS = 64_000;

export const PENDING_KEY = "\0pending";
export const LIVE_KEY = "\0live";

export type ConversationRow =
  | { kind: "message"; key: string; message: ChatMessage }
  | { kind: "answer-part"; key: string; message: ChatMessage; part: NotePart; last: boolean }
  | { kind: "pending"; key: string }
  /** A part of the answer streaming in, by its place among the parts read
   * so far: the rows stay the same objects while only the text changes. */
  | { kind: "live-part"; key: string; at: number }
  /** The end of the answer streaming in: its last part, if it has any. */
  | { kind: "live"; key: string; at: number | null };

/** The parts of each long answer, kept while its text is the same; the
 * answers that left the list are forgotten. `reuse` may hand over the note
 * already reading a text (the answer that just streamed), which goes on
 * from where it got to instead of reading the text again.
 * With a `slice`, an answer is read a slice at a time (GrowingNote): the
 * rows then hold its parts so far, and `complete` says whether every answer
 * was read whole, or the rows are to be asked for again. */
export class AnswerParts {
  private kept = new Map<string, { content: string; note: GrowingNote | null; parts: readonly NotePart[] }>();

  rows(
    stored: readonly ChatMessage[],
    reuse: (content: string) => GrowingNote | null,
    slice = Infinity,
  ): { rows: ConversationRow[]; complete: boolean } {
    const rows: ConversationRow[] = [];
    const seen = new Map<string, { content: string; note: GrowingNote | null; parts: readonly NotePart[] }>();
    let complete = true;
    for (const message of stored) {
      if (message.role === "user" || message.content.length <= LONG_ANSWER_CHARS) {
        rows.push({ kind: "message", key: message.id, message });
        continue;
      }
      let entry = this.kept.get(message.id);
      if (!entry || entry.content !== message.content) {
        entry = { content: message.content, note: reuse(message.content) ?? new GrowingNote(), parts: [] };
      }
      if (entry.note) {
        const view = entry.note.read(message.content, undefined, slice);
        entry.parts = view.parts;
        if (view.complete) entry.note = null;
        else complete = false;
      }
      seen.set(message.id, entry);
      const parts = entry.parts.length > 0 ? entry.parts : [{ first: 0, blocks: [] }];
      parts.forEach((part, i) => {
        const last = i === parts.length - 1;
        rows.push({ kind: "answer-part", key: last ? message.id : message.id + "\0" + part.first + (part.piece ? "@" + part.piece.from : ""), message, part, last });
      });
    }
    this.kept = seen;
    return { rows, complete };
  }
}

/** The rows of the answer streaming in, read into `partCount` parts so
 * far: every part but the last, then the live end holding the last. */
export function liveRows(partCount: number): ConversationRow[] {
  const rows: ConversationRow[] = [];
  for (let at = 0; at < partCount - 1; at++) rows.push({ kind: "live-part", key: LIVE_KEY + at, at });
  rows.push({ kind: "live", key: LIVE_KEY, at: partCount > 0 ? partCount - 1 : null });
  return rows;
}

/** The blocks a row draws, when it draws a part of an answer: its own, or
 * those of the live answer's `view`. */
export function rowPart(row: ConversationRow, view: GrowingNoteView | null): NotePart | null {
  if (row.kind === "answer-part") return row.part;
  if ((row.kind === "live-part" || row.kind === "live") && row.at !== null) return view?.parts[row.at] ?? null;
  return null;
}

/** Whether another row of the same message follows this one. */
export function continues(row: ConversationRow): boolean {
  return row.kind === "live-part" || (row.kind === "answer-part" && !row.last);
}

// A first guess at heights, px; each row is measured once drawn. Text is
// the panel's small size: about 7 px a character, 20 px a line.
const MESSAGE_HEIGHT = 96;
const LINE = 20;
const CODE_LINE = 18;
const CHAR_WIDTH = 7;
const BLOCK_GAP = 6;

function blockHeight(block: MarkdownBlock, perLine: number): number {
  const lines = (chars: number) => Math.max(1, Math.ceil(chars / perLine));
  switch (block.kind) {
    case "rule":
      return 1;
    case "code":
      return block.text.slice(0, 20_000).split("\n", 200).length * CODE_LINE + 16;
    case "list":
      return block.items.reduce((sum, item) => sum + lines(item.length) * LINE, 0);
    default:
      return lines(block.text.length) * LINE;
  }
}

// The list asks again for the guess of every row not yet measured whenever
// the rows change (an answer of megabytes is read a slice a frame into
// thousands of parts): a part's guess is kept for the width it was made at.
const guessed = new WeakMap<NotePart, { width: number; height: number }>();

function partHeight(part: NotePart, width: number): number {
  const kept = guessed.get(part);
  if (kept?.width === width) return kept.height;
  const perLine = Math.max(20, Math.floor(width / CHAR_WIDTH));
  let height = Math.max(0, part.blocks.length - 1) * BLOCK_GAP;
  for (const block of part.blocks) height += blockHeight(block, perLine);
  guessed.set(part, { width, height });
  return height;
}

/** A guess at a row's height in a list `width` pixels wide, with the space
 * after it (`gap` when another message follows, `partGap` when the same
 * message goes on, none within one block cut into pieces); `part` is what
 * the row draws of an answer (rowPart). */
export function estimateRowHeight(row: ConversationRow, part: NotePart | null, width: number, gap: number, partGap: number): number {
  const after = part?.piece?.more ? 0 : continues(row) ? partGap : gap;
  if (row.kind === "message") return MESSAGE_HEIGHT + after;
  if (part === null) return 2 * LINE + after;
  return partHeight(part, width) + after;
}
