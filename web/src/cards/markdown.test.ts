import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { markdownPreview, parseInlineSpans, parseMarkdownBlocks, type InlineSpan, type MarkdownBlock, type ScanStats } from "./markdown";
import { PREVIEW_SOURCE_CHARS } from "./preview_text";

describe("blocks", () => {
  it.each<[string, string, MarkdownBlock[]]>([
    ["empty note", "", []],
    ["paragraph lines join with single spaces", "  one\ntwo  \r\nthree\rfour", [{ kind: "paragraph", text: "one two three four" }]],
    ["blank line splits paragraphs", "a\n   \nb", [{ kind: "paragraph", text: "a" }, { kind: "paragraph", text: "b" }]],
    [
      "headings of one to three signs; four make none",
      "# One\n##  Two  \n### Three\n#### Four\n#NoSpace",
      [
        { kind: "heading", level: 1, text: "One" },
        { kind: "heading", level: 2, text: "Two" },
        { kind: "heading", level: 3, text: "Three" },
        { kind: "paragraph", text: "#### Four #NoSpace" },
      ],
    ],
    ["rules of three marks alone on a line", "---\n ***  \n___\n----", [{ kind: "rule" }, { kind: "rule" }, { kind: "rule" }, { kind: "paragraph", text: "----" }]],
    [
      "consecutive quote lines make one quote; a paragraph line ends it",
      "> one\n>two\nafter",
      [{ kind: "quote", text: "one two" }, { kind: "paragraph", text: "after" }],
    ],
    ["a quote line ends a paragraph", "para\n> q", [{ kind: "paragraph", text: "para" }, { kind: "quote", text: "q" }]],
    [
      "code keeps its lines untouched; the closing fence is skipped",
      "```ts\n  let a = 1;\n\n**not bold**\n```\nafter",
      [{ kind: "code", text: "  let a = 1;\n\n**not bold**" }, { kind: "paragraph", text: "after" }],
    ],
    ["an unclosed fence runs to the end", "text\n```\n# not a heading\n- not a list", [{ kind: "paragraph", text: "text" }, { kind: "code", text: "# not a heading\n- not a list" }]],
    [
      "bullets with any of the three marks are one list",
      "- a\n* b\n  + c",
      [{ kind: "list", ordered: false, items: ["a", "b", "c"] }],
    ],
    [
      "a point then a parenthesis is one numbered list from the first number; a bullet starts a new list",
      "3. three\n4) four\n- bullet",
      [
        { kind: "list", ordered: true, items: ["three", "four"], start: 3 },
        { kind: "list", ordered: false, items: ["bullet"] },
      ],
    ],
    [
      "a line that starts no block joins the item; a blank line ends the list",
      "- first\ncontinued  here\n\nafter",
      [{ kind: "list", ordered: false, items: ["first continued  here"] }, { kind: "paragraph", text: "after" }],
    ],
    [
      "a heading, quote, rule or fence ends a list",
      "1. a\n# H\n- b\n> q\n- c\n---",
      [
        { kind: "list", ordered: true, items: ["a"], start: 1 },
        { kind: "heading", level: 1, text: "H" },
        { kind: "list", ordered: false, items: ["b"] },
        { kind: "quote", text: "q" },
        { kind: "list", ordered: false, items: ["c"] },
        { kind: "rule" },
      ],
    ],
    ["a numbered line ends a bullet list", "- a\n2. b", [{ kind: "list", ordered: false, items: ["a"] }, { kind: "list", ordered: true, items: ["b"], start: 2 }]],
    ["a dash without a space is text", "-dash", [{ kind: "paragraph", text: "-dash" }]],
  ])("%s", (_name, source, expected) => {
    expect(parseMarkdownBlocks(source)).toEqual(expected);
  });
});

// The dialect's span rule written as the one regular expression it is
// defined by; the scanner must agree with it on every text.
const SPAN_RULE = /(`[^`]+`)|(\*\*[^*]+\*\*)|(__[^_]+__)|(~~[^~]+~~)|(\*[^*\n]+\*)|(_[^_\n]+_)|(\[[^\]\n]*\]\([^)\s]*\))/g;

function spansByRegex(text: string): InlineSpan[] {
  const spans: InlineSpan[] = [];
  let last = 0;
  for (const m of text.matchAll(SPAN_RULE)) {
    const at = m.index;
    if (at > last) spans.push({ kind: "text", text: text.slice(last, at) });
    const whole = m[0];
    if (m[1]) spans.push({ kind: "code", text: whole.slice(1, -1) });
    else if (m[2] || m[3]) spans.push({ kind: "strong", text: whole.slice(2, -2) });
    else if (m[4]) spans.push({ kind: "strike", text: whole.slice(2, -2) });
    else if (m[5] || m[6]) spans.push({ kind: "emphasis", text: whole.slice(1, -1) });
    else {
      const close = whole.indexOf("](");
      spans.push({ kind: "link", text: whole.slice(1, close), href: whole.slice(close + 2, -1) });
    }
    last = at + whole.length;
  }
  if (last < text.length) spans.push({ kind: "text", text: text.slice(last) });
  return spans;
}

describe("inline spans", () => {
  it.each<[string, string, InlineSpan[]]>([
    ["plain", "just text", [{ kind: "text", text: "just text" }]],
    [
      "each kind",
      "`c` **s** __u__ ~~x~~ *e* _i_ [t](http://a)",
      [
        { kind: "code", text: "c" },
        { kind: "text", text: " " },
        { kind: "strong", text: "s" },
        { kind: "text", text: " " },
        { kind: "strong", text: "u" },
        { kind: "text", text: " " },
        { kind: "strike", text: "x" },
        { kind: "text", text: " " },
        { kind: "emphasis", text: "e" },
        { kind: "text", text: " " },
        { kind: "emphasis", text: "i" },
        { kind: "text", text: " " },
        { kind: "link", text: "t", href: "http://a" },
      ],
    ],
    ["spans do not nest: marks inside code stay", "`**a**`", [{ kind: "code", text: "**a**" }]],
    ["strong holding emphasis marks is not strong", "**a *b* c**", [{ kind: "text", text: "*" }, { kind: "emphasis", text: "a " }, { kind: "text", text: "b" }, { kind: "emphasis", text: " c" }, { kind: "text", text: "*" }]],
    ["unterminated marks stay plain", "a `b *c _d ~~e [f](g", [{ kind: "text", text: "a `b *c _d ~~e [f](g" }]],
    ["empty code is no span", "``", [{ kind: "text", text: "``" }]],
    ["a link address stops at white space", "[a](b c)", [{ kind: "text", text: "[a](b c)" }]],
    ["a link with empty text", "[](x)", [{ kind: "link", text: "", href: "x" }]],
    ["HTML is only characters", "<img src=x onerror=alert(1)>", [{ kind: "text", text: "<img src=x onerror=alert(1)>" }]],
    ["entities are not decoded", "&lt;b&gt; &amp;", [{ kind: "text", text: "&lt;b&gt; &amp;" }]],
    ["a backslash escapes nothing", "\\*a\\*", [{ kind: "text", text: "\\" }, { kind: "emphasis", text: "a\\" }]],
  ])("%s", (_name, text, expected) => {
    expect(parseInlineSpans(text)).toEqual(expected);
    expect(spansByRegex(text)).toEqual(expected);
  });

  it("agrees with the span rule on any text", () => {
    const alphabet = fc.constantFrom("`", "*", "_", "~", "[", "]", "(", ")", " ", "\n", "a", "b", "\t");
    fc.assert(
      fc.property(fc.array(alphabet, { maxLength: 60 }).map((chars) => chars.join("")), (text) => {
        expect(parseInlineSpans(text)).toEqual(spansByRegex(text));
      }),
      { numRuns: 1500 },
    );
  }, 60_000);

  it("looks at each character a bounded number of times, whatever marks stay open", () => {
    // Texts on which a backtracking regular expression scans to the end from
    // every mark: open brackets, open link addresses, doubled marks.
    for (const unit of ["[", "[a](", "**a*", "~~", "`", "_a", "[a]"]) {
      const text = unit.repeat(Math.ceil(20_000 / unit.length));
      const stats: ScanStats = { steps: 0 };
      parseInlineSpans(text, stats);
      expect(stats.steps).toBeLessThanOrEqual(10 * text.length);
    }
  }, 60_000);
});

describe("markdownPreview", () => {
  it.each([
    ["nothing", null, ""],
    ["marks removed", "**Bold** and _it_ `code` ~~gone~~", "Bold and it code gone"],
    ["rule gives nothing", "---", ""],
    ["list items joined with a middle dot", "1. one\n2. **two**", "one · two"],
    ["blocks joined in one line", "# Head\n\npara\n> quote\n```\nx\ny\n```", "Head para quote x y"],
    ["a link shows its text, or its address without one", "[site](http://a) [](http://b)", "site http://b"],
  ])("%s", (_name, source, expected) => {
    expect(markdownPreview(source)).toBe(expected);
  });

  // A pasted megabyte is drawn as a few lines on its card, in menus and in
  // messages: the preview is the note's start, cut with "…".
  it.each([
    ["one long line", "word ".repeat(200_000), "word word", true],
    ["many lines", ("**line** of text\n").repeat(60_000), "line of text line", true],
    ["leading blank lines are not what it reads", "\n".repeat(500_000) + "late *text*", "late text", false],
    ["a surrogate pair at the cut stays whole", "a".repeat(PREVIEW_SOURCE_CHARS - 1) + "😀".repeat(1000), "aaa", true],
  ])("a long note: %s", (_name, source, starts, cut) => {
    const preview = markdownPreview(source);
    expect(preview.startsWith(starts)).toBe(true);
    expect(preview.length).toBeLessThanOrEqual(PREVIEW_SOURCE_CHARS + 1);
    expect(preview.endsWith("…")).toBe(cut);
    expect(preview).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])/);
  });
  it("a note up to the limit is read whole", () => {
    const source = "x".repeat(PREVIEW_SOURCE_CHARS - 8) + " **end**";
    expect(markdownPreview(source)).toBe("x".repeat(PREVIEW_SOURCE_CHARS - 8) + " end");
  });
});
