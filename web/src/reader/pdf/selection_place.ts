// Where a PDF selection lies in its page's text (the text the page's
// read-aloud unit is made of), so reading a selection can start and stop
// at its place on the page instead of reading its bare text.
//
// The text layer gives a first answer: its spans are the page's text items
// in order, one separator apart, as the page text joins them. Where that
// answer does not hold the selected characters (a layer drawn from other
// items, a selection the browser reports with other white space), the
// selection is found again by its words, any white space between them.
import { textSpans } from "./pdf_find";

export interface CharRange {
  start: number;
  end: number;
}

const squash = (text: string) => text.replace(/\s+/g, "");
const escape = (word: string) => word.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** The range of `selected` in `pageText`: `measured` when it holds the same
 * characters (white space aside), else the occurrence of its words nearest
 * to `measured` (the first without one); null when the words are not on the
 * page. */
export function placeSelection(pageText: string, selected: string, measured: CharRange | null): CharRange | null {
  const words = selected.split(/\s+/).filter((w) => w !== "");
  if (words.length === 0) return null;
  if (measured && measured.start < measured.end && squash(pageText.slice(measured.start, measured.end)) === words.join("")) {
    return measured;
  }
  const pattern = new RegExp(words.map(escape).join("\\s+"), "g");
  const near = measured?.start ?? 0;
  let best: CharRange | null = null;
  for (const match of pageText.matchAll(pattern)) {
    const found = { start: match.index, end: match.index + match[0].length };
    if (!best || Math.abs(found.start - near) < Math.abs(best.start - near)) best = found;
  }
  return best;
}

/** The page-text offset of the boundary point (`node`, `offset`) among the
 * spans of a text layer: the characters of the spans before it, each span
 * counted with one separator. */
function pointOffset(spans: readonly HTMLElement[], node: Node, offset: number): number {
  const point = node.ownerDocument!.createRange();
  point.setStart(node, offset);
  let at = 0;
  for (const span of spans) {
    const length = span.textContent!.length;
    if (point.comparePoint(span, span.childNodes.length) <= 0) {
      at += length + 1;
      continue;
    }
    if (point.comparePoint(span, 0) >= 0) return at;
    // The point is inside this span: count its text before the point.
    const walker = node.ownerDocument!.createTreeWalker(span, NodeFilter.SHOW_TEXT);
    for (let text = walker.nextNode() as Text | null; text; text = walker.nextNode() as Text | null) {
      if (point.comparePoint(text, text.length) <= 0) at += text.length;
      else if (point.comparePoint(text, 0) < 0) return at + (text === node ? offset : 0);
      else break;
    }
    return at;
  }
  return Math.max(0, at - 1);
}

/** The character range `range` covers in the page text of `layer`, or null
 * when the layer has no text. */
export function measureInLayer(layer: HTMLElement, range: Range): CharRange | null {
  const spans = textSpans(layer);
  if (spans.length === 0) return null;
  return { start: pointOffset(spans, range.startContainer, range.startOffset), end: pointOffset(spans, range.endContainer, range.endOffset) };
}
