// A note's blocks cut into parts of bounded size, so a list that draws only
// what is near its view can take a very long note (an answer of half a
// million blocks) a part at a time. The cut depends only on the blocks in
// order, so a note that grows at its end is cut as the whole note would be:
// the parts closed while it streamed are the parts of the finished note.
import { MarkdownStream, type BlockStats, type MarkdownBlock } from "./markdown";

/** Consecutive blocks of a note; `first` is the place of the first of them
 * in the note (a block is drawn with its place, as MarkdownNote draws it). */
export interface NotePart {
  first: number;
  blocks: readonly MarkdownBlock[];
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

/** Cuts blocks into parts as they come; `take` is given the same growing
 * list each time and looks only at the blocks it has not seen. */
class NotePartCutter {
  /** The closed parts, in order; the array only grows. */
  readonly parts: NotePart[] = [];
  private taken = 0;
  private start = 0;
  private chars = 0;

  take(blocks: readonly MarkdownBlock[]): void {
    for (; this.taken < blocks.length; this.taken++) {
      this.chars += blockChars(blocks[this.taken]!);
      const end = this.taken + 1;
      if (end - this.start >= PART_BLOCKS || this.chars >= PART_CHARS) {
        this.parts.push({ first: this.start, blocks: blocks.slice(this.start, end) });
        this.start = end;
        this.chars = 0;
      }
    }
  }

  /** Where the blocks not yet in a closed part begin. */
  get closedBlocks(): number {
    return this.start;
  }
}

/** The parts of a whole note, or of the blocks from place `offset` on
 * when they begin where a part did: the closed ones and the rest, when any. */
export function noteParts(blocks: readonly MarkdownBlock[], offset = 0): NotePart[] {
  const cutter = new NotePartCutter();
  cutter.take(blocks);
  const parts = cutter.parts.map((part) => ({ first: part.first + offset, blocks: part.blocks }));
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
  private cutter = new NotePartCutter();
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
    if (restarted) this.cutter = new NotePartCutter();
    this.cutter.take(settled);
    const closed = this.cutter.closedBlocks;
    const rest = closed < settled.length ? settled.slice(closed).concat(open) : open;
    const final = this.cutter.parts.length;
    this.source = source;
    this.readTo = end;
    this.view = { parts: this.cutter.parts.concat(noteParts(rest, closed)), final, total: settled.length + open.length, complete: end === source.length };
    return this.view;
  }

  /** Whether `source` is the text this note reads, whole or not yet: a
   * finished answer, once stored, is the text that streamed, and its note
   * goes on from where the reading of it got to. */
  reads(source: string): boolean {
    return source.length === this.source.length && source === this.source;
  }
}
