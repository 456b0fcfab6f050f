// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { measureInLayer, placeSelection, type CharRange } from "./selection_place";

const page = "The art of memory. Places hold images. The art of memory is old.";
const second = page.lastIndexOf("The art of memory");

describe("placeSelection", () => {
  it.each<[string, string, string, CharRange | null, CharRange | null]>([
    ["the measured range when it holds the selection", page, "Places hold images.", { start: 19, end: 38 }, { start: 19, end: 38 }],
    ["the measured range when only white space differs", "Places  hold\nimages.", "Places hold images.", { start: 0, end: 21 }, { start: 0, end: 21 }],
    ["the words again, split by any white space, when the measure is off", "One two\n three\tfour.", "two three\nfour", { start: 0, end: 3 }, { start: 4, end: 19 }],
    ["the first occurrence without a measure", page, "The art of memory", null, { start: 0, end: 17 }],
    ["the repeat nearest to the measured place", page, "The art of memory", { start: second + 3, end: second + 20 }, { start: second, end: second + 17 }],
    ["the earlier repeat when it is the nearer", page, "The art of memory", { start: 2, end: 19 }, { start: 0, end: 17 }],
    ["words with pattern characters taken literally", "Cost (a+b) = c?", "(a+b) = c?", null, { start: 5, end: 15 }],
    ["nothing for words not on the page", page, "Places hold pictures", { start: 19, end: 39 }, null],
    ["nothing for a blank selection", page, " \n ", null, null],
  ])("%s", (_, text, selected, measured, expected) => {
    expect(placeSelection(text, selected, measured)).toEqual(expected);
  });
});

describe("measureInLayer", () => {
  // Page text "Alpha one. Beta two. Gamma": one separator between spans; the
  // empty span and the wrapper are not text items.
  const layer = document.createElement("div");
  layer.innerHTML = '<span>Alpha one.</span><span></span><span class="markedContent"><span>Beta two.</span></span><br><span>Gamma</span>';
  const [alpha, beta, gamma] = [...layer.querySelectorAll("span")].filter((s) => s.children.length === 0 && s.textContent !== "");
  const text = (span: Element) => span.firstChild!;

  it.each<[string, () => [Node, number, Node, number], CharRange]>([
    ["inside one span", () => [text(alpha!), 6, text(alpha!), 10], { start: 6, end: 10 }],
    ["across spans", () => [text(alpha!), 6, text(beta!), 4], { start: 6, end: 15 }],
    ["from element boundaries", () => [layer, 1, gamma!, 1], { start: 11, end: 26 }],
    ["to the end of the layer", () => [text(gamma!), 0, layer, layer.childNodes.length], { start: 21, end: 26 }],
  ])("%s", (_, points, expected) => {
    const [startNode, startOffset, endNode, endOffset] = points();
    const range = document.createRange();
    range.setStart(startNode, startOffset);
    range.setEnd(endNode, endOffset);
    expect(measureInLayer(layer, range)).toEqual(expected);
  });
});
