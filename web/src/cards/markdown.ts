// The note dialect: a small Markdown of our own, parsed into blocks and
// inline spans as plain data. Nothing here produces HTML; the renderer
// (MarkdownNote.tsx) turns the data into React elements, so a note's text is
// always shown as text.
//
// Blocks: paragraph, quote, code (lines kept), rule, heading (levels 1–3),
// list (bulleted or numbered, with the first item's number). Inline spans:
// code, strong, strike-through, emphasis and links, never nested.

import { textHead } from "./preview_text";

export type MarkdownBlock =
  | { kind: "paragraph"; text: string }
  | { kind: "quote"; text: string }
  | { kind: "code"; text: string }
  | { kind: "rule" }
  | { kind: "heading"; level: 1 | 2 | 3; text: string }
  | { kind: "list"; ordered: false; items: string[] }
  | { kind: "list"; ordered: true; items: string[]; start: number };

const HEADING = /^(#{1,3})\s+(.*)$/;
const BULLET = /^\s*[-*+]\s+(.*)$/;
const NUMBERED = /^\s*(\d+)[.)]\s+(.*)$/;
const QUOTE = /^\s*>\s?(.*)$/;
const FENCE = /^\s*```/;
const RULE = /^\s*(?:---|\*\*\*|___)\s*$/;
const BLANK = /^\s*$/;

function startsBlock(line: string): boolean {
  return HEADING.test(line) || QUOTE.test(line) || RULE.test(line) || FENCE.test(line) || BULLET.test(line) || NUMBERED.test(line);
}

/** Optional counter of the characters the block parser reads; tests use it
 * to show that a streamed note is not read again from its start. */
export interface BlockStats {
  chars: number;
}

/** The lines of `source` from `from` on, split at "\r\n", "\r" and "\n" as
 * one normalisation to "\n" would split them, each with the offset just past
 * its line break: -1 for the last line, which has none, and for a "\r" that
 * ends the source (a "\n" may still join it). */
function splitLines(source: string, from: number): { lines: string[]; ends: number[] } {
  const lines: string[] = [];
  const ends: number[] = [];
  let at = from;
  let lf = source.indexOf("\n", at);
  let cr = source.indexOf("\r", at);
  for (;;) {
    if (lf !== -1 && lf < at) lf = source.indexOf("\n", at);
    if (cr !== -1 && cr < at) cr = source.indexOf("\r", at);
    const brk = cr === -1 ? lf : lf === -1 ? cr : Math.min(cr, lf);
    if (brk === -1) {
      lines.push(source.slice(at));
      ends.push(-1);
      return { lines, ends };
    }
    lines.push(source.slice(at, brk));
    const crlf = source.charCodeAt(brk) === 13 && source.charCodeAt(brk + 1) === 10;
    const after = brk + (crlf ? 2 : 1);
    ends.push(source.charCodeAt(brk) === 13 && after === source.length ? -1 : after);
    at = after;
  }
}

/** Parses `source` from `from`, a place where the parser starts afresh (the
 * start, or a settled place it reported before). `settled` is told, after
 * each block that nothing appended to the source can change, how many blocks
 * are final and the offset just past them: after a whole blank line outside
 * a code block, a whole heading or rule line, or a whole closing fence. */
function parseBlocksFrom(
  source: string,
  from: number,
  settled?: (blockCount: number, offset: number) => void,
  stats?: BlockStats,
  openFence?: (codeFrom: number) => void,
): MarkdownBlock[] {
  if (stats) stats.chars += source.length - from;
  const { lines, ends } = splitLines(source, from);
  const blocks: MarkdownBlock[] = [];
  let paragraph: string[] = [];
  let quote: string[] = [];
  const joined = (parts: string[]) => parts.join(" ").trim();
  const flushParagraph = () => {
    if (paragraph.length > 0) blocks.push({ kind: "paragraph", text: joined(paragraph) });
    paragraph = [];
  };
  const flushQuote = () => {
    if (quote.length > 0) blocks.push({ kind: "quote", text: joined(quote) });
    quote = [];
  };
  const flushBoth = () => {
    flushParagraph();
    flushQuote();
  };
  // Called with nothing pending, after line `index` was taken whole.
  const settle = (index: number) => {
    if (settled && index < lines.length && ends[index]! !== -1) settled(blocks.length, ends[index]!);
  };

  let i = 0;
  while (i < lines.length) {
    const line = lines[i]!;
    if (FENCE.test(line)) {
      flushBoth();
      const code: string[] = [];
      const codeFrom = ends[i]!;
      i++;
      while (i < lines.length && !FENCE.test(lines[i]!)) code.push(lines[i++]!);
      blocks.push({ kind: "code", text: code.join("\n") });
      if (i === lines.length && codeFrom !== -1) openFence?.(codeFrom);
      settle(i);
      i++; // the closing fence, when there is one
      continue;
    }
    if (BLANK.test(line)) {
      flushBoth();
      settle(i);
      i++;
      continue;
    }
    if (RULE.test(line)) {
      flushBoth();
      blocks.push({ kind: "rule" });
      settle(i);
      i++;
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      flushBoth();
      blocks.push({ kind: "heading", level: heading[1]!.length as 1 | 2 | 3, text: heading[2]!.trim() });
      settle(i);
      i++;
      continue;
    }
    const quoted = QUOTE.exec(line);
    if (quoted) {
      flushParagraph();
      quote.push(quoted[1]!);
      i++;
      continue;
    }
    const bullet = BULLET.exec(line);
    const numbered = bullet ? null : NUMBERED.exec(line);
    if (bullet || numbered) {
      flushBoth();
      const itemPattern = bullet ? BULLET : NUMBERED;
      const items = [(bullet ? bullet[1]! : numbered![2]!).trim()];
      i++;
      while (i < lines.length) {
        const next = lines[i]!;
        const item = itemPattern.exec(next);
        if (item) {
          items.push((bullet ? item[1]! : item[2]!).trim());
        } else if (!BLANK.test(next) && !startsBlock(next)) {
          items[items.length - 1] += " " + next.trim();
        } else {
          break;
        }
        i++;
      }
      blocks.push(bullet ? { kind: "list", ordered: false, items } : { kind: "list", ordered: true, items, start: Number(numbered![1]) });
      continue;
    }
    flushQuote();
    paragraph.push(line.trim());
    i++;
  }
  flushBoth();
  return blocks;
}

/** The blocks of a note, in order. Never throws; an unclosed code fence runs
 * to the end of the note. */
export function parseMarkdownBlocks(source: string, stats?: BlockStats): MarkdownBlock[] {
  return parseBlocksFrom(source, 0, undefined, stats);
}

/**
 * The blocks of a note that grows at its end, as an answer streams in: the
 * blocks that nothing appended can change are kept, and each reading parses
 * only from the end of the last of them, so a piece costs what it adds and
 * the open block it lands in, not the whole note. The blocks read are always
 * those parseMarkdownBlocks gives for the whole text.
 */
/** A code fence left open at the end of the text read so far: the blocks
 * read before it (none of them settled), where its code begins, and where
 * the line after its last whole line begins. */
interface OpenFence {
  before: MarkdownBlock[];
  codeFrom: number;
  next: number;
}

export class MarkdownStream {
  private seen = "";
  private settledTo = 0;
  private readonly kept: MarkdownBlock[] = [];
  private fence: OpenFence | null = null;

  /** Where the next reading starts parsing: the offset just past the last
   * settled block. */
  get settledOffset(): number {
    return this.settledTo;
  }

  /** The blocks of `source`: `settled` (the same array from one reading to
   * the next while the text only grows; it only grows itself) and `open`,
   * the blocks after them. A text that does not continue the last one
   * starts the reading afresh (`restarted`). */
  read(source: string, stats?: BlockStats): { settled: readonly MarkdownBlock[]; open: MarkdownBlock[]; restarted: boolean } {
    const restarted = !source.startsWith(this.seen);
    if (restarted) {
      this.settledTo = 0;
      this.kept.length = 0;
      this.fence = null;
    }
    this.seen = source;
    // A fence left open (a model that never closes it) only grows: read the
    // lines come since, unless one of them may close it.
    const open = this.fence && this.readOpenFence(source, this.fence, stats);
    if (open) return { settled: this.kept, open, restarted };
    this.fence = null;
    let codeFrom = -1;
    let settledCount = 0;
    let settledTo = this.settledTo;
    const blocks = parseBlocksFrom(
      source,
      this.settledTo,
      (count, offset) => {
        settledCount = count;
        settledTo = offset;
      },
      stats,
      (from) => (codeFrom = from),
    );
    for (let i = 0; i < settledCount; i++) this.kept.push(blocks[i]!);
    this.settledTo = settledTo;
    const rest = blocks.slice(settledCount);
    if (codeFrom !== -1 && rest.length > 0) {
      const fence: OpenFence = { before: rest.slice(0, -1), codeFrom, next: codeFrom };
      if (this.readOpenFence(source, fence)) this.fence = fence;
    }
    return { settled: this.kept, open: rest, restarted };
  }

  /** The open blocks with `fence` read on to the end of `source`, or null
   * when a line since may be a fence, or the code holds a "\r" (then the
   * text is parsed again). Without a "\r" the code's lines joined by "\n"
   * are the text itself from where the code begins. */
  private readOpenFence(source: string, fence: OpenFence, stats?: BlockStats): MarkdownBlock[] | null {
    if (stats) stats.chars += source.length - fence.next;
    if (source.indexOf("\r", fence.next) !== -1) return null;
    const { lines, ends } = splitLines(source, fence.next);
    if (lines.some((line) => FENCE.test(line))) return null;
    let last = lines.length - 1;
    while (last >= 0 && ends[last] === -1) last--;
    if (last >= 0) fence.next = ends[last]!;
    return [...fence.before, { kind: "code", text: source.slice(fence.codeFrom) }];
  }
}

// ---- inline spans ------------------------------------------------------------------

export type InlineSpan =
  | { kind: "text"; text: string }
  | { kind: "code"; text: string }
  | { kind: "strong"; text: string }
  | { kind: "strike"; text: string }
  | { kind: "emphasis"; text: string }
  | { kind: "link"; text: string; href: string };

/** Optional counter of the characters the span scanner looks at; tests use
 * it to show the scan stays linear in the length of the text. */
export interface ScanStats {
  steps: number;
}

const WHITE_SPACE = /\s/;

/** For every index, the first index at or after it whose character `stop`
 * accepts, or the text's length. One pass from the end. */
function nextIndexTable(text: string, stop: (ch: string) => boolean, stats?: ScanStats): Int32Array {
  const table = new Int32Array(text.length + 1);
  table[text.length] = text.length;
  for (let i = text.length - 1; i >= 0; i--) {
    table[i] = stop(text[i]!) ? i : table[i + 1]!;
  }
  if (stats) stats.steps += text.length;
  return table;
}

/** The spans of one text, with the same result as taking, again and again,
 * the leftmost match of the alternatives code, **strong**, __strong__,
 * ~~strike~~, *emphasis*, _emphasis_, [text](address) (tried in that order at
 * each position), the text in between staying plain. It runs in linear time:
 * every "next closing mark" lookup is one read of a table built in one pass,
 * so a long text full of unclosed marks costs no more than a plain one. */
export function parseInlineSpans(text: string, stats?: ScanStats): InlineSpan[] {
  const n = text.length;
  const tick = nextIndexTable(text, (c) => c === "`", stats);
  const star = nextIndexTable(text, (c) => c === "*", stats);
  const under = nextIndexTable(text, (c) => c === "_", stats);
  const tilde = nextIndexTable(text, (c) => c === "~", stats);
  const starOrLine = nextIndexTable(text, (c) => c === "*" || c === "\n", stats);
  const underOrLine = nextIndexTable(text, (c) => c === "_" || c === "\n", stats);
  const bracketOrLine = nextIndexTable(text, (c) => c === "]" || c === "\n", stats);
  const parenOrSpace = nextIndexTable(text, (c) => c === ")" || WHITE_SPACE.test(c), stats);

  // A doubled mark: the mark twice, at least one other character, the mark twice.
  const doubled = (at: number, mark: string, next: Int32Array): number => {
    if (text[at + 1] !== mark) return -1;
    const close = next[at + 2]!;
    return close > at + 2 && close + 1 < n && text[close + 1] === mark ? close + 2 : -1;
  };
  // A single mark, at least one character that is neither the mark nor a line break, the mark.
  const single = (at: number, mark: string, next: Int32Array): number => {
    const close = next[at + 1]!;
    return close > at + 1 && close < n && text[close] === mark ? close + 1 : -1;
  };

  /** The end of the span starting at `at`, and its kind, or null. */
  const spanAt = (at: number): [number, InlineSpan] | null => {
    const ch = text[at];
    let end = -1;
    if (ch === "`") {
      end = single(at, "`", tick);
      if (end > 0) return [end, { kind: "code", text: text.slice(at + 1, end - 1) }];
    } else if (ch === "*") {
      end = doubled(at, "*", star);
      if (end > 0) return [end, { kind: "strong", text: text.slice(at + 2, end - 2) }];
      end = single(at, "*", starOrLine);
      if (end > 0) return [end, { kind: "emphasis", text: text.slice(at + 1, end - 1) }];
    } else if (ch === "_") {
      end = doubled(at, "_", under);
      if (end > 0) return [end, { kind: "strong", text: text.slice(at + 2, end - 2) }];
      end = single(at, "_", underOrLine);
      if (end > 0) return [end, { kind: "emphasis", text: text.slice(at + 1, end - 1) }];
    } else if (ch === "~") {
      end = doubled(at, "~", tilde);
      if (end > 0) return [end, { kind: "strike", text: text.slice(at + 2, end - 2) }];
    } else if (ch === "[") {
      const close = bracketOrLine[at + 1]!;
      if (close < n && text[close] === "]" && text[close + 1] === "(") {
        const paren = parenOrSpace[close + 2]!;
        if (paren < n && text[paren] === ")") {
          return [paren + 1, { kind: "link", text: text.slice(at + 1, close), href: text.slice(close + 2, paren) }];
        }
      }
    }
    return null;
  };

  const spans: InlineSpan[] = [];
  let plainFrom = 0;
  let at = 0;
  while (at < n) {
    if (stats) stats.steps++;
    const found = spanAt(at);
    if (!found) {
      at++;
      continue;
    }
    if (at > plainFrom) spans.push({ kind: "text", text: text.slice(plainFrom, at) });
    spans.push(found[1]);
    at = found[0];
    plainFrom = at;
  }
  if (plainFrom < n) spans.push({ kind: "text", text: text.slice(plainFrom) });
  return spans;
}

/** A text with every span replaced by its content (a link by its text, or by
 * its address when the text is empty). */
export function plainInline(text: string): string {
  return parseInlineSpans(text)
    .map((span) => (span.kind === "link" ? span.text || span.href : span.text))
    .join("");
}

/** One line of plain text: what a note says, without its marks. A rule adds
 * nothing, a list its items joined with " · ". */
export function markdownPreview(source: string | null | undefined): string {
  if (!source) return "";
  const head = textHead(source);
  const parts: string[] = [];
  for (const block of parseMarkdownBlocks(head.text)) {
    let text: string;
    if (block.kind === "rule") continue;
    if (block.kind === "list") text = block.items.map(plainInline).join(" · ");
    // A code block keeps its lines when shown; in one line they are spaces.
    else if (block.kind === "code") text = plainInline(block.text).replace(/\n/g, " ");
    else text = plainInline(block.text);
    text = text.trim();
    if (text) parts.push(text);
  }
  const preview = parts.join(" ").trim();
  return head.cut && preview ? preview + "…" : preview;
}
