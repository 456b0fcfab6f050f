// A note's blocks cut into parts of bounded size, so a list that draws only
// what is near its view can take a very long note (an answer of half a
// million blocks) a part at a time. The cut depends only on the blocks in
// order, so a note that grows at its end is cut as the whole note would be:
// the parts closed while it streamed are the parts of the finished note.
//
// One block may itself be megabytes (a model repeating itself without a
// line break, a code fence never closed): such a block is cut into pieces,
// a part each, drawn one after the other as the one block. Where a piece
// ends depends only on the text up to a little past it, so a block that
// grows is cut as the whole block would be.
import { MarkdownStream, parseInlineSpans, type BlockStats, type MarkdownBlock } from "./markdown";

/** Where in its one long block's text a part that draws a stretch of it
 * begins, and whether the block goes on after it. */
export interface BlockPiece {
  from: number;
  more: boolean;
}

/** Consecutive blocks of a note; `first` is the place of the first of them
 * in the note (a block is drawn with its place, as MarkdownNote draws it).
 * With a `piece`, the part's one block is a stretch of a long block's text
 * (a piece of code ends before a line break, which the next piece's element
 * stands for). */
export interface NotePart {
  first: number;
  blocks: readonly MarkdownBlock[];
  piece?: BlockPiece;
}

/** A part closes once it holds this many blocks… */
export const PART_BLOCKS = 32;
/** …or this many characters of text, about a screenful in a narrow pane. */
export const PART_CHARS = 3000;

/** The characters of text a block shows. */
export function blockChars(block: MarkdownBlock): number {
  if (block.kind === "rule") return 0;
  if (block.kind === "list") return block.items.reduce((sum, item) => sum + item.length, 0);
  return block.text.length;
}

/** A block of text longer than a part is cut into pieces. */
type PieceBlock = Extract<MarkdownBlock, { kind: "paragraph" | "quote" | "code" }>;

function cutsIntoPieces(block: MarkdownBlock): block is PieceBlock {
  return (block.kind === "paragraph" || block.kind === "code" || block.kind === "quote") && block.text.length > PART_CHARS;
}

/** Raw characters an inline span takes in its text, marks included. */
function spanLength(span: ReturnType<typeof parseInlineSpans>[number]): number {
  switch (span.kind) {
    case "text":
      return span.text.length;
    case "code":
    case "emphasis":
      return span.text.length + 2;
    case "strong":
    case "strike":
      return span.text.length + 4;
    case "link":
      return span.text.length + span.href.length + 4;
  }
}

const SPACE = /\s/;
/** How far before a piece's end its white space is looked for. */
const CUT_LOOKBACK = 500;
/** A citation marker is at most this long: "[" and a few digits and "]". */
const MARKER_CHARS = 8;

/** Where the piece of `text` that begins at `from` ends (the next begins
 * where it ends, or one later in code, past the line break cut at). Reads
 * only the window of a part's characters after `from`: code ends at its
 * last line break in the window; other text after its last white space in
 * the window's last CUT_LOOKBACK characters outside any mark seen there, so a mark is drawn whole; with neither, the window is
 * cut before a "[" near its end, so a citation marker stays whole, and never
 * inside a character made of two code units. */
function pieceEnd(text: string, from: number, code: boolean): { to: number; next: number } {
  const limit = from + PART_CHARS;
  if (code) {
    const brk = text.lastIndexOf("\n", limit - 1);
    if (brk > from) return { to: brk, next: brk + 1 };
  } else {
    // Only the window's end is read for marks: a mark that opens before it
    // and runs past the cut is the rare case, and reading whole windows
    // made cutting a block of megabytes a task of its own.
    const start = Math.max(from, limit - CUT_LOOKBACK);
    const window = text.slice(start, limit);
    let best = -1;
    let at = 0;
    for (const span of parseInlineSpans(window)) {
      if (span.kind === "text") {
        // A cut leaves at least one character to the window's end.
        for (let i = Math.min(span.text.length, window.length - at - 1) - 1; i >= 0; i--) {
          if (SPACE.test(span.text[i]!)) {
            best = at + i + 1;
            break;
          }
        }
      }
      at += spanLength(span);
    }
    if (best > 0) return { to: start + best, next: start + best };
  }
  let to = limit;
  const open = text.lastIndexOf("[", to - 1);
  if (!code && open > from && to - open < MARKER_CHARS) to = open;
  const unit = text.charCodeAt(to - 1);
  if (unit >= 0xd800 && unit < 0xdc00) to--;
  return { to, next: to };
}

/** The pieces of a block's text from `from` on: those whose window is all
 * there, which the text growing at its end leaves as they are, and the
 * rest as one last piece. */
function blockPieces(text: string, code: boolean, from = 0): { pieces: { from: number; to: number }[]; rest: number } {
  const pieces: { from: number; to: number }[] = [];
  while (text.length - from > PART_CHARS) {
    const { to, next } = pieceEnd(text, from, code);
    pieces.push({ from, to });
    from = next;
  }
  return { pieces, rest: from };
}

/** The pieces of the last long block cut, kept so that the block read
 * again longer (the open end of a streaming answer, a frame at a time) is
 * cut only from where its kept pieces end. */
class PieceCache {
  private place = -1;
  private code = false;
  private text = "";
  private parts: NotePart[] = [];
  private rest = 0;

  partsOf(block: PieceBlock, place: number): NotePart[] {
    const code = block.kind === "code";
    const text = block.text;
    let kept = 0;
    if (place === this.place && code === this.code && text.length >= this.text.length) {
      // A piece is kept when its window lies well before the old text's end
      // (the end of the text read before may still change: a line break
      // half come, spaces a line ends with) and that stretch is unchanged.
      const safe = this.text.length - 64;
      while (kept < this.parts.length && this.parts[kept]!.piece!.from + PART_CHARS <= safe) kept++;
      const check = Math.max(0, safe - 2 * PART_CHARS);
      if (kept > 0 && text.slice(check, safe) !== this.text.slice(check, safe)) kept = 0;
    }
    const from = kept === 0 ? 0 : kept < this.parts.length ? this.parts[kept]!.piece!.from : this.rest;
    const cut = blockPieces(text, code, from);
    this.parts = this.parts.slice(0, kept).concat(pieceParts(block, place, cut, false));
    this.place = place;
    this.code = code;
    this.text = text;
    this.rest = cut.rest;
    return this.parts.concat(pieceParts(block, place, { pieces: [], rest: cut.rest }, true));
  }
}

/** Cuts blocks into parts as they come; `take` is given the same growing
 * list each time and looks only at the blocks it has not seen. */
class NotePartCutter {
  /** The closed parts, in order; the array only grows. */
  readonly parts: NotePart[] = [];
  private taken = 0;
  private start = 0;
  private chars = 0;

  /** `offset` is the place in the note of the first block taken. */
  constructor(
    private readonly cache?: PieceCache,
    private readonly offset = 0,
  ) {}

  take(blocks: readonly MarkdownBlock[]): void {
    for (; this.taken < blocks.length; this.taken++) {
      const block = blocks[this.taken]!;
      if (cutsIntoPieces(block)) {
        this.closeBefore(blocks, this.taken);
        const place = this.offset + this.taken;
        const parts = this.cache ? this.cache.partsOf(block, place) : pieceParts(block, place, blockPieces(block.text, block.kind === "code"), true);
        for (const part of parts) this.parts.push(part);
        this.start = this.taken + 1;
        continue;
      }
      this.chars += blockChars(block);
      const end = this.taken + 1;
      if (end - this.start >= PART_BLOCKS || this.chars >= PART_CHARS) {
        this.closeBefore(blocks, end);
      }
    }
  }

  /** Closes the part holding the blocks before `end`, if any. */
  private closeBefore(blocks: readonly MarkdownBlock[], end: number): void {
    if (end > this.start) this.parts.push({ first: this.offset + this.start, blocks: blocks.slice(this.start, end) });
    this.start = end;
    this.chars = 0;
  }

  /** Where the blocks not yet in a closed part begin. */
  get closedBlocks(): number {
    return this.start;
  }
}

/** `text` in a string of its own. A slice keeps the whole text it was cut
 * from, and a growing block is a new text of megabytes at every reading:
 * pieces kept from many readings would hold them all. Joined to a
 * character, the slice is copied when it is read, and the copy sliced. */
function ownCopy(text: string): string {
  return (" " + text).slice(1);
}

/** The parts drawing `block` (at place `first`) a piece each, the last of
 * them up to the text's end when `whole`. */
function pieceParts(block: PieceBlock, first: number, cut: ReturnType<typeof blockPieces>, whole: boolean): NotePart[] {
  const part = (from: number, to: number, more: boolean): NotePart => ({ first, blocks: [{ ...block, text: ownCopy(block.text.slice(from, to)) }], piece: { from, more } });
  const parts = cut.pieces.map(({ from, to }) => part(from, to, true));
  if (whole) parts.push(part(cut.rest, block.text.length, false));
  return parts;
}

/** The parts of a whole note, or of the blocks from place `offset` on
 * when they begin where a part did: the closed ones and the rest, when any. */
export function noteParts(blocks: readonly MarkdownBlock[], offset = 0, cache?: PieceCache): NotePart[] {
  const cutter = new NotePartCutter(cache, offset);
  cutter.take(blocks);
  const parts = cutter.parts;
  const rest = cutter.closedBlocks;
  if (rest < blocks.length) parts.push({ first: rest + offset, blocks: blocks.slice(rest) });
  return parts;
}

/** What a growing note shows: the parts of the text read so far, as
 * noteParts cuts them, of which the first `final` are the same objects from
 * one reading to the next while the text only grows (drawn once, never
 * again) and the rest may still change with the next piece. */
export interface GrowingNoteView {
  parts: readonly NotePart[];
  final: number;
  /** Blocks in all parts. */
  total: number;
  /** Whether the whole text was read; else only its beginning was, and
   * the next reading goes on from there. */
  complete: boolean;
}

/** Characters a reading asked to go a little at a time parses past the last
 * settled block, about a frame's work: a text of megabytes arriving at once
 * is read over several frames instead of in one long task. */
export const READ_SLICE = 600_000;

/** A note that grows at its end, as an answer streams in, read in parts:
 * each reading parses only from the last settled block (`MarkdownStream`)
 * and cuts only the blocks settled since, with the blocks after them cut
 * again each time. */
export class GrowingNote {
  private stream = new MarkdownStream();
  private pieces = new PieceCache();
  private cutter = new NotePartCutter(this.pieces);
  private source = "";
  private readTo = 0;
  private view: GrowingNoteView = { parts: [], final: 0, total: 0, complete: true };

  /** Reads `source`, or, given a `slice`, its beginning up to about that
   * many characters past the last settled block (more when one block is
   * longer than the slice, twice what the last reading parsed, so a text
   * without a settled block is still read in a few readings). */
  read(source: string, stats?: BlockStats, slice = Infinity): GrowingNoteView {
    if (source === this.source && this.view.complete) return this.view;
    const from = this.stream.settledOffset;
    const end = Math.min(source.length, from + Math.max(slice, 2 * (this.readTo - from)));
    const { settled, open, restarted } = this.stream.read(end === source.length ? source : source.slice(0, end), stats);
    if (restarted) {
      this.pieces = new PieceCache();
      this.cutter = new NotePartCutter(this.pieces);
    }
    this.cutter.take(settled);
    const closed = this.cutter.closedBlocks;
    const rest = closed < settled.length ? settled.slice(closed).concat(open) : open;
    const final = this.cutter.parts.length;
    this.source = source;
    this.readTo = end;
    this.view = { parts: this.cutter.parts.concat(noteParts(rest, closed, this.pieces)), final, total: settled.length + open.length, complete: end === source.length };
    return this.view;
  }

  /** Whether `source` is the text this note reads, whole or not yet: a
   * finished answer, once stored, is the text that streamed, and its note
   * goes on from where the reading of it got to. */
  reads(source: string): boolean {
    return source.length === this.source.length && source === this.source;
  }
}
