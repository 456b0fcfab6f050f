// Benchmark: rendering a note of 20,000 characters (blocks, lists, quotes,
// code and every kind of span) to markup, against rendering the same text
// as one plain paragraph per line (about as many elements, no dialect), in
// the same run.
//
//   npx vitest bench --run src/cards
import { renderToStaticMarkup } from "react-dom/server";
import { bench, describe } from "vitest";
import { MarkdownNote } from "./MarkdownNote";

const PIECE = [
  "## A heading with `code`",
  "A paragraph with **strong**, _emphasis_, ~~struck~~ words and a [link](https://example.org) inside it,",
  "continued on the next line with an unclosed * mark and [brackets without an address.",
  "",
  "> a quoted line",
  "> and its second line",
  "",
  "1. first item",
  "2. second item with *emphasis*",
  "- a bullet",
  "",
  "```",
  "code kept as it is",
  "```",
  "",
].join("\n");

const NOTE = PIECE.repeat(Math.ceil(20_000 / PIECE.length)).slice(0, 20_000);
const LINES = NOTE.split("\n");

describe("a 20,000-character note", () => {
  bench("the same lines as plain paragraphs (baseline)", () => {
    renderToStaticMarkup(
      <div>
        {LINES.map((line, i) => (
          <p key={i}>{line}</p>
        ))}
      </div>,
    );
  });
  bench("the note through the dialect", () => {
    renderToStaticMarkup(<MarkdownNote source={NOTE} />);
  });
});
