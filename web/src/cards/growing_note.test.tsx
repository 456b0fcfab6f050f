// @vitest-environment jsdom
// A note read as it streams in: whatever the pieces, every reading gives the
// blocks of the whole text so far and the same markup as MarkdownNote, and
// a long answer is not parsed again from its start at each piece.
import fc from "fast-check";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, describe, expect, it } from "vitest";
import { MarkdownStream, parseMarkdownBlocks, type BlockStats } from "./markdown";
import { MarkdownNote } from "./MarkdownNote";
import { StreamingMarkdownNote } from "./StreamingMarkdownNote";
import { mount, type Mounted } from "../ui/testing/render";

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

  it("reads about what each piece adds, late in a long answer as early", () => {
    const paragraph = (i: number) => `Point ${i} holds because of [${(i % 9) + 1}] and **this**, with \`code\` and more words after it.\n\n`;
    const answer = Array.from({ length: 2400 }, (_, i) => paragraph(i) + (i % 50 === 0 ? "```\nx = 1\n\ny = 2\n```\n\n- a\n- b\n\n" : "")).join("");
    const stream = new MarkdownStream();
    const perPiece: number[] = [];
    for (let at = 0; at < answer.length; at += 200) {
      const stats: BlockStats = { chars: 0 };
      stream.read(answer.slice(0, at + 200), stats);
      perPiece.push(stats.chars);
    }
    const mean = (values: number[]) => values.reduce((a, b) => a + b, 0) / values.length;
    // Read whole each time, the last pieces would cost the whole answer
    // (about 200,000 characters) against a few thousand for the first.
    expect(answer.length).toBeGreaterThan(180_000);
    expect(mean(perPiece.slice(-100))).toBeLessThan(2 * mean(perPiece.slice(0, 100)));
  });
});

describe("the streamed note as shown", () => {
  let mounted: Mounted | null = null;
  afterEach(() => {
    mounted?.unmount();
    mounted = null;
  });

  it("draws what MarkdownNote draws for the text so far, at every piece", () => {
    const answer = Array.from({ length: 24 }, (_, i) => [`## Part ${i}`, `Text [${i}] with *marks*`, "", `- item ${i}`, "```", `code ${i}`, "", "```", ""].join("\n")).join("\n");
    const parts = pieces(answer, Array.from({ length: 60 }, (_, i) => i * 11 + 5));
    let sofar = "";
    mounted = mount(<StreamingMarkdownNote source="" />);
    for (const part of parts) {
      sofar += part;
      mounted.rerender(<StreamingMarkdownNote source={sofar} />);
      expect(mounted.container.innerHTML).toBe(renderToStaticMarkup(<MarkdownNote source={sofar} />));
    }
    mounted.rerender(<StreamingMarkdownNote source="Another answer" />);
    expect(mounted.container.innerHTML).toBe(renderToStaticMarkup(<MarkdownNote source="Another answer" />));
  });
});
