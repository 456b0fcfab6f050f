// @vitest-environment jsdom
// The note dialect under generated notes, as a fuzzer would feed them:
// parsing never throws, the inline spans account for every character of
// their text, code blocks and mark-free text come back as they went in, and
// a rendered note never holds an element or attribute the dialect does not
// make, whatever markup the note's text carries.
import fc from "fast-check";
import { afterEach, describe, expect, it } from "vitest";
import { markdownPreview, parseInlineSpans, parseMarkdownBlocks, plainInline, type InlineSpan } from "./markdown";
import { MarkdownNote } from "./MarkdownNote";
import { mount, type Mounted } from "../ui/testing/render";

// Pieces that make notes interesting: the dialect's marks, markup and
// entities, line breaks of every kind, and text outside the basic plane.
const PIECES = [
  "`", "*", "**", "_", "__", "~~", "[", "]", "(", ")", "](", "# ", "## ", "#### ", "> ", "- ", "+ ", "1. ", "7) ", "```", "---", "***",
  " ", "  ", "\t", "\n", "\n\n", "\r\n", "\r", "\u2028", "\u00a0", "a", "word", "42", "é", "😀", "\ud800", "\u0000",
  "<", ">", "&amp;", "<b>", "</p>", "<script>window.__ran=1</script>", '<img src=x onerror="window.__ran=2">', 'x" onmouseover="y',
  "javascript:window.__ran=3", "{{x}}",
];
const note = fc.oneof(
  fc.array(fc.constantFrom(...PIECES), { maxLength: 40 }).map((parts) => parts.join("")),
  fc.string({ unit: "binary", maxLength: 80 }),
);

// The text a span was read from, rebuilt with the marks found at `at`.
function spanSource(span: InlineSpan, text: string, at: number): string {
  switch (span.kind) {
    case "text": return span.text;
    case "code": return "`" + span.text + "`";
    case "strong": return text.slice(at, at + 2) + span.text + text.slice(at, at + 2);
    case "strike": return "~~" + span.text + "~~";
    case "emphasis": return text[at] + span.text + text[at];
    case "link": return "[" + span.text + "](" + span.href + ")";
  }
}

const DIALECT_TAGS = new Set(["DIV", "P", "H4", "H5", "H6", "BLOCKQUOTE", "PRE", "HR", "OL", "UL", "LI", "CODE", "STRONG", "S", "EM", "SPAN"]);
const DIALECT_ATTRIBUTES = new Set(["class", "start", "data-link", "title", "data-testid"]);

describe("the note dialect on any note", () => {
  it("parses without throwing, and the spans rebuild their text exactly", () => {
    fc.assert(
      fc.property(note, (source) => {
        const blocks = parseMarkdownBlocks(source);
        expect(typeof markdownPreview(source)).toBe("string");
        expect(markdownPreview(source)).not.toContain("\n");
        const texts = blocks.flatMap((block) => (block.kind === "list" ? block.items : block.kind === "rule" ? [] : [block.text]));
        for (const text of [source, ...texts]) {
          let at = 0;
          for (const span of parseInlineSpans(text)) {
            const piece = spanSource(span, text, at);
            expect(text.slice(at, at + piece.length)).toBe(piece);
            at += piece.length;
          }
          expect(at).toBe(text.length);
        }
      }),
      { numRuns: 3000 },
    );
  }, 60_000);

  it("gives back code lines and mark-free text unchanged", () => {
    const line = fc.string({ unit: "binary", maxLength: 30 }).map((l) => l.replace(/[\r\n\u2028\u2029]/g, "")).filter((l) => !/^\s*```/.test(l));
    fc.assert(
      fc.property(fc.array(line, { maxLength: 6 }), (lines) => {
        const code = lines.join("\n");
        expect(parseMarkdownBlocks("```\n" + code + "\n```")).toEqual([{ kind: "code", text: code }]);
      }),
      { numRuns: 1000 },
    );
    fc.assert(
      fc.property(fc.string({ unit: "binary", maxLength: 60 }).map((t) => t.replace(/[`*_~[]/g, "")), (text) => {
        expect(plainInline(text)).toBe(text);
      }),
      { numRuns: 1000 },
    );
  }, 60_000);
});

describe("a rendered note on any note", () => {
  let mounted: Mounted | null = null;
  afterEach(() => {
    mounted?.unmount();
    mounted = null;
    delete (window as { __ran?: unknown }).__ran;
  });

  it("holds only the dialect's elements and attributes, and runs nothing", () => {
    fc.assert(
      fc.property(note, (source) => {
        mounted?.unmount();
        mounted = mount(<MarkdownNote source={source} />);
        for (const element of Array.from(mounted.container.querySelectorAll("*"))) {
          expect(DIALECT_TAGS).toContain(element.tagName);
          for (const attribute of Array.from(element.attributes)) expect(DIALECT_ATTRIBUTES).toContain(attribute.name);
        }
        expect((window as { __ran?: unknown }).__ran).toBeUndefined();
      }),
      { numRuns: 400 },
    );
  }, 60_000);
});
