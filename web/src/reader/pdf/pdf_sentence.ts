// The sentence being read aloud on a PDF page. Read-aloud speaks the page
// text, which is the page's text items joined by single spaces; the text
// layer has one span per such item, so an offset in that text is a span and
// an offset inside it, and the joining spaces fall between spans.
import { useCallback, useEffect, useRef, type RefObject } from "react";
import type { ActiveSentence } from "../../read_aloud/controller";
import { centringScroll, setSpeakingHighlight, SPEAKING_HIGHLIGHT } from "../../read_aloud/sentence_highlight";
import type { ExcerptContent } from "../capture";
import type { Rotation } from "../geometry";
import { textSpans } from "./pdf_find";
import { rangeOnPage } from "./pdf_selection";

/** Scrolled to the middle when it comes this close to the viewer's edge. */
const EDGE_MARGIN = 48;

export interface SpanPoint {
  span: number;
  offset: number;
}

/** Where characters [start, end) of the text made of `spanTexts` joined by
 * single spaces lie in the spans; an end on a joining space moves onto the
 * text beside it. Null when the range holds no character of a span. */
export function spanPoints(spanTexts: readonly string[], start: number, end: number): { from: SpanPoint; to: SpanPoint } | null {
  let from: SpanPoint | null = null;
  let to: SpanPoint | null = null;
  let at = 0;
  for (const [span, text] of spanTexts.entries()) {
    const spanEnd = at + text.length;
    if (at < end && spanEnd > start) {
      from ??= { span, offset: Math.max(0, start - at) };
      to = { span, offset: Math.min(text.length, end - at) };
    }
    at = spanEnd + 1;
  }
  return from && to ? { from, to } : null;
}

/** The sentence's range on a rendered text layer and the spans it touches;
 * null when the layer does not hold the sentence's text at its offsets (a
 * text read aloud that is not this page's). */
export function sentenceOnLayer(layer: HTMLElement, sentence: Pick<ActiveSentence, "text" | "start" | "end">): { range: Range; spans: HTMLElement[] } | null {
  const spans = textSpans(layer);
  const texts = spans.map((s) => s.textContent ?? "");
  if (texts.join(" ").slice(sentence.start, sentence.end) !== sentence.text) return null;
  const points = spanPoints(texts, sentence.start, sentence.end);
  const first = points && spans[points.from.span]?.firstChild;
  const last = points && spans[points.to.span]?.firstChild;
  if (!points || !first || !last) return null;
  const range = layer.ownerDocument.createRange();
  range.setStart(first, points.from.offset);
  range.setEnd(last, points.to.offset);
  return { range, spans: spans.slice(points.from.span, points.to.span + 1) };
}

/** The excerpt of the sentence being read on its rendered page; null when
 * its page or text is not shown. */
export function sentenceExcerpt(page: HTMLElement | null, layer: HTMLElement | null, sentence: ActiveSentence, rotation: Rotation): ExcerptContent | null {
  const found = page && layer ? sentenceOnLayer(layer, sentence) : null;
  const placed = found && page ? rangeOnPage(found.range, page, rotation) : null;
  if (!placed) return null;
  const text = sentence.text.trim();
  return { anchor: { kind: "pdf", page: sentence.unit, rects: placed.rects, quote: { exact: text } }, excerptText: text, point: placed.point };
}

/** Highlights `active` on its page's text layer and keeps it in view;
 * answers what the reader calls when a page's text layer comes or goes, so
 * a sentence on a page rendered later is highlighted then. */
export function usePdfSpeakingHighlight(
  active: ActiveSentence | null,
  layers: RefObject<Map<number, HTMLDivElement>>,
  scroller: RefObject<HTMLElement | null>,
): (page: number) => void {
  const current = useRef(active);
  current.current = active;
  const marked = useRef<HTMLElement[]>([]);
  /** The sentence last scrolled to: each is brought into view once. */
  const scrolledTo = useRef("");

  const show = useCallback(() => {
    for (const span of marked.current) span.classList.remove(SPEAKING_HIGHLIGHT);
    marked.current = [];
    const sentence = current.current;
    const layer = sentence ? layers.current.get(sentence.unit) : undefined;
    const found = sentence && layer ? sentenceOnLayer(layer, sentence) : null;
    if (!sentence || !found) {
      setSpeakingHighlight(window, []);
      if (!sentence) scrolledTo.current = "";
      return;
    }
    if (!setSpeakingHighlight(window, [found.range])) {
      for (const span of found.spans) span.classList.add(SPEAKING_HIGHLIGHT);
      marked.current = found.spans;
    }
    const key = `${sentence.unit}:${sentence.start}:${sentence.end}`;
    const view = scroller.current;
    if (!view || scrolledTo.current === key) return;
    scrolledTo.current = key;
    const by = centringScroll(found.range.getBoundingClientRect(), view.getBoundingClientRect(), EDGE_MARGIN);
    if (by !== 0) view.scrollTop += by;
  }, [layers, scroller]);

  useEffect(show, [active, show]);
  useEffect(
    () => () => {
      current.current = null;
      show();
    },
    [show],
  );
  return useCallback(
    (page: number) => {
      if (current.current?.unit === page) show();
    },
    [show],
  );
}
