// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { sentenceOnLayer, spanPoints } from "./pdf_sentence";

// The page text is "Hello world. Next one here." (offsets 0-26), the
// joining spaces at 12 and 21.
const spans = ["Hello world.", "Next one", "here."];

describe("a page-text range in the text-layer spans", () => {
  it.each([
    ["a sentence that is one whole span", 0, 12, { from: { span: 0, offset: 0 }, to: { span: 0, offset: 12 } }],
    ["a sentence over two spans", 13, 27, { from: { span: 1, offset: 0 }, to: { span: 2, offset: 5 } }],
    ["from inside one span to inside the next", 6, 17, { from: { span: 0, offset: 6 }, to: { span: 1, offset: 4 } }],
    ["a start on a joining space moves to the next span", 12, 21, { from: { span: 1, offset: 0 }, to: { span: 1, offset: 8 } }],
    ["an end on a joining space stays in the span before", 6, 13, { from: { span: 0, offset: 6 }, to: { span: 0, offset: 12 } }],
    ["only a joining space", 12, 13, null],
    ["past the end of the text", 30, 40, null],
  ])("%s", (_why, start, end, expected) => {
    expect(spanPoints(spans, start, end)).toEqual(expected);
  });
});

describe("the spoken sentence on a rendered text layer", () => {
  // As PDF.js renders it: marked content in a wrapping span, a line break
  // after an item, an empty item left out.
  const layer = () => {
    const div = document.createElement("div");
    div.innerHTML =
      '<span class="markedContent"><span>Hello world.</span><br></span><span>Next one</span><span>here.</span><div class="endOfContent"></div>';
    return div;
  };

  it("covers the sentence's characters across spans and names the spans it touches", () => {
    const found = sentenceOnLayer(layer(), { text: "world. Next", start: 6, end: 17 });
    expect(found?.range.toString()).toBe("world.Next");
    expect(found?.spans.map((s) => s.textContent)).toEqual(["Hello world.", "Next one"]);
  });

  it("finds nothing when the layer holds other text at the sentence's offsets", () => {
    expect(sentenceOnLayer(layer(), { text: "Selected words.", start: 0, end: 15 })).toBeNull();
  });
});
