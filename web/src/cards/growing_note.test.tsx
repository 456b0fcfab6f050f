// @vitest-environment jsdom
// A note read as it streams in: whatever the pieces, every reading gives the
// blocks of the whole text so far, cut into the parts the whole text is cut
// into, drawn with the same markup as MarkdownNote, and a long answer is not
// parsed again from its start at each piece.
import fc from "fast-check";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { MarkdownStream, parseInlineSpans, parseMarkdownBlocks, type BlockStats, type MarkdownBlock } from "./markdown";
import { MarkdownBlocks, MarkdownNote } from "./MarkdownNote";
import { GrowingNote, PART_BLOCKS, PART_CHARS, blockChars, noteParts, type NotePart } from "./note_parts";

const PIECES = [
  "```", "```ts", "\n", "\n\n", "\r\n", "\r", " ", "  \n", "# ", "### ", "#### ", "> ", "- ", "* ", "1. ", "2) ", "---", "___",
  "word", "[1]", "**", "_", "`", "a", "é", "😀",
];
const text = fc.array(fc.constantFrom(...PIECES), { maxLength: 60 }).map((parts) => parts.join(""));
/** Cut points into a text of `length`, sorted. */
const cuts = (length: number) => fc.uniqueArray(fc.integer({ min: 1, max: Math.max(1, length - 1) }), { maxLength: 12 }).map((at) => at.sort((a, b) => a - b));

function pieces(source: string, at: number[]): string[] {
  const out: string[] = [];
  let from = 0;
  for (const cut of at) {
    if (cut <= from || cut >= source.length) continue;
    out.push(source.slice(from, cut));
    from = cut;
  }
  out.push(source.slice(from));
  return out;
}

describe("a note read as it grows", () => {
  it("gives the blocks of the whole text at every step, however it is cut", () => {
    fc.assert(
      fc.property(text.chain((source) => fc.tuple(fc.constant(source), cuts(source.length))), ([source, at]) => {
        const stream = new MarkdownStream();
        let sofar = "";
        for (const piece of pieces(source, at)) {
          sofar += piece;
          const { settled, open } = stream.read(sofar);
          expect([...settled, ...open]).toEqual(parseMarkdownBlocks(sofar));
        }
      }),
      { numRuns: 3000 },
    );
  }, 60_000);

  it.each<[string, string[]]>([
    ["a fence cut inside its marks", ["``", "`\ncode\n\nmore code\n`", "``\nafter"]],
    ["a line break cut between its two characters", ["para\r", "\n\r", "\nnext"]],
    ["a blank line whose spaces arrive later", ["one\n ", " ", "\ntwo"]],
    ["a heading that grows after its line seemed whole", ["# Head", "ing\nbody"]],
    ["a list that a blank line ends", ["- a\n- b", "\n\n", "after"]],
  ])("%s", (_name, parts) => {
    const stream = new MarkdownStream();
    let sofar = "";
    for (const part of parts) {
      sofar += part;
      const { settled, open } = stream.read(sofar);
      expect([...settled, ...open]).toEqual(parseMarkdownBlocks(sofar));
    }
  });

  it("starts afresh on a text that does not continue the last one", () => {
    const stream = new MarkdownStream();
    stream.read("# Old\n\nold text\n\n");
    const { settled, open, restarted } = stream.read("# New\n");
    expect(restarted).toBe(true);
    expect([...settled, ...open]).toEqual(parseMarkdownBlocks("# New\n"));
  });

  const paragraph = (i: number) => `Point ${i} holds because of [${(i % 9) + 1}] and **this**, with \`code\` and more words after it.\n\n`;
  it.each<[string, string]>([
    ["paragraphs, lists and closed code", Array.from({ length: 2400 }, (_, i) => paragraph(i) + (i % 50 === 0 ? "```\nx = 1\n\ny = 2\n```\n\n- a\n- b\n\n" : "")).join("")],
    ["a code fence never closed", paragraph(0) + "```\n" + Array.from({ length: 9000 }, (_, i) => `step(${i}); // again\n`).join("")],
  ])("reads about what each piece adds, late in a long answer as early: %s", (_name, answer) => {
    const stream = new MarkdownStream();
    const perPiece: number[] = [];
    for (let at = 0; at < answer.length; at += 200) {
      const stats: BlockStats = { chars: 0 };
      const { settled, open } = stream.read(answer.slice(0, at + 200), stats);
      perPiece.push(stats.chars);
      if (at % 20_000 === 0) expect([...settled, ...open]).toEqual(parseMarkdownBlocks(answer.slice(0, at + 200)));
    }
    const mean = (values: number[]) => values.reduce((a, b) => a + b, 0) / values.length;
    // Read whole each time, the last pieces would cost the whole answer
    // (about 200,000 characters) against a few thousand for the first.
    expect(answer.length).toBeGreaterThan(180_000);
    expect(mean(perPiece.slice(-100))).toBeLessThan(2 * mean(perPiece.slice(0, 100)));
  });
});

/** The inner markup of a note's element. */
const inner = (html: string) => html.replace(/^<div[^>]*>/, "").replace(/<\/div>$/, "");

describe("a long note in parts", () => {
  const answer = Array.from({ length: 24 }, (_, i) => [`## Part ${i}`, `Text [${i}] with *marks*`, "", `- item ${i}`, "```", `code ${i}`, "", "```", ""].join("\n")).join("\n");

  it("draws, part after part, what MarkdownNote draws for the text so far, at every piece", () => {
    const note = new GrowingNote();
    let sofar = "";
    const drawn = (parts: readonly NotePart[]) => parts.map((part) => inner(renderToStaticMarkup(<MarkdownBlocks blocks={part.blocks} first={part.first} />))).join("");
    for (const part of pieces(answer, Array.from({ length: 60 }, (_, i) => i * 11 + 5))) {
      sofar += part;
      expect(drawn(note.read(sofar).parts)).toBe(inner(renderToStaticMarkup(<MarkdownNote source={sofar} />)));
    }
    expect(drawn(note.read("Another answer").parts)).toBe(inner(renderToStaticMarkup(<MarkdownNote source="Another answer" />)));
  });

  it("cuts a growing text into the parts of the whole text, and keeps the final ones as they were", () => {
    fc.assert(
      fc.property(
        // Words long enough that a few fill a part by their characters.
        fc.array(fc.constantFrom("para ", "x".repeat(400), "\n", "\n\n", "- ", "> ", "```\n", "# h\n"), { maxLength: 160 }),
        fc.integer({ min: 7, max: 300 }),
        (words, step) => {
          const source = words.join("");
          const note = new GrowingNote();
          const kept: NotePart[] = [];
          for (let at = step; ; at += step) {
            const view = note.read(source.slice(0, at));
            // A part once final is the same object from then on.
            kept.forEach((part, i) => expect(view.parts[i]).toBe(part));
            kept.push(...view.parts.slice(kept.length, view.final));
            expect(view.parts).toEqual(noteParts(parseMarkdownBlocks(source.slice(0, at))));
            if (at >= source.length) break;
          }
        },
      ),
      { numRuns: 300 },
    );
  });

  it.each<[string, string, number]>([
    ["many paragraphs", Array.from({ length: 4000 }, (_, i) => `Paragraph ${i} of a text that came at once.`).join("\n\n"), 25],
    ["one paragraph without a blank line", "word ".repeat(40_000), 6],
    ["a code fence never closed", "```\n" + "x = 1\n".repeat(30_000), 6],
  ])("reads a text that came whole a slice at a time: %s", (_name, source, readingsAtMost) => {
    const note = new GrowingNote();
    let parsed = 0;
    let readings = 0;
    let view;
    do {
      const stats: BlockStats = { chars: 0 };
      view = note.read(source, stats, 10_000);
      parsed += stats.chars;
      readings++;
    } while (!view.complete && readings < 1000);
    expect(readings).toBeLessThanOrEqual(readingsAtMost);
    // Read a few times over at most, never once per slice from the start.
    expect(parsed).toBeLessThan(3 * source.length);
    expect(view.parts).toEqual(noteParts(parseMarkdownBlocks(source)));
    expect(note.reads(source)).toBe(true);
  });

  /** The blocks the parts draw, the pieces of a long block joined again
   * (code at the line break between two pieces). */
  const joined = (parts: readonly NotePart[]): MarkdownBlock[] => {
    const blocks: MarkdownBlock[] = [];
    parts.forEach((part, i) => {
      const block = part.blocks[0]!;
      if (part.piece && part.piece.from > 0 && "text" in block) {
        const last = blocks.pop() as typeof block;
        // Code may be cut at a line break, which no piece holds.
        const cutAt = part.piece.from - last.text.length;
        expect(cutAt === 0 || (cutAt === 1 && block.kind === "code")).toBe(true);
        blocks.push({ ...last, text: last.text + "\n".repeat(cutAt) + block.text });
      } else blocks.push(...part.blocks);
      if (part.piece) expect(part.piece.more).toBe(parts[i + 1]?.piece?.from !== undefined && parts[i + 1]!.piece!.from > 0);
    });
    return blocks;
  };
  const sentence = "The model says it again [12], **as before** and `so on`. ";
  it.each<[string, MarkdownBlock[]]>([
    ["many short blocks", Array.from({ length: 100 }, (_, i) => ({ kind: "paragraph", text: "p" + i }))],
    ["a few long blocks", Array.from({ length: 10 }, () => ({ kind: "paragraph", text: "w".repeat(1400) }))],
    ["one block longer than a part", [{ kind: "code", text: "c".repeat(3 * PART_CHARS) }, { kind: "rule" }]],
    ["code of many lines", [{ kind: "paragraph", text: "before" }, { kind: "code", text: "x = 1;\n".repeat(2000) }]],
    ["a paragraph without a line break", [{ kind: "paragraph", text: sentence.repeat(300) }, { kind: "quote", text: "q" }]],
    ["a paragraph with no white space", [{ kind: "paragraph", text: "ab[12]😀".repeat(1500) }]],
    ["no blocks", []],
  ])("keeps every part within its bounds: %s", (_name, blocks) => {
    const parts = noteParts(blocks);
    expect(joined(parts)).toEqual(blocks);
    parts.forEach((part, i) => {
      const previous = parts[i - 1];
      expect(part.first).toBe(i === 0 ? 0 : part.piece && part.piece.from > 0 ? previous!.first : previous!.first + previous!.blocks.length);
      expect(part.blocks.length).toBeLessThanOrEqual(PART_BLOCKS);
      // Only its last block may carry a part past its characters, and no
      // block is drawn longer than a part.
      expect(part.blocks.slice(0, -1).reduce((sum, block) => sum + blockChars(block), 0)).toBeLessThan(PART_CHARS);
      part.blocks.forEach((block) => expect(blockChars(block)).toBeLessThanOrEqual(PART_CHARS));
    });
  });

  it("cuts a long paragraph only where its marks, citations and characters stay whole", () => {
    const text = (sentence + "ab[3]😀".repeat(700)).repeat(20);
    const pieces = noteParts([{ kind: "paragraph", text }]).map((part) => (part.blocks[0] as { text: string }).text);
    expect(pieces.length).toBeGreaterThan(10);
    const spans = (t: string) => parseInlineSpans(t).filter((span) => span.kind !== "text");
    expect(pieces.flatMap(spans)).toEqual(spans(text));
    expect(pieces.flatMap((piece) => piece.match(/\[\d+\]/g) ?? [])).toEqual(text.match(/\[\d+\]/g));
    // Words are cut after their white space, with parts kept near full.
    const words = noteParts([{ kind: "paragraph", text: "a few more words ".repeat(2000) }]).map((part) => (part.blocks[0] as { text: string }).text);
    words.slice(0, -1).forEach((piece) => expect([/\s$/.test(piece), piece.length > PART_CHARS - 20]).toEqual([true, true]));
    // No piece begins or ends inside a character of two code units.
    pieces.forEach((piece) => expect(/^[\udc00-\udfff]|[\ud800-\udbff]$/.test(piece)).toBe(false));
  });
});
