// The sentence being read aloud in the shown section of a book. Read-aloud
// speaks the section's text with white space collapsed, so the sentence is
// looked up in the section's text nodes collapsed the same way, at its own
// offset when it is there (a sentence said twice in a section is the right
// one) and else at the occurrence nearest to it.
import { useCallback, useEffect, useRef, type RefObject } from "react";
import type { ActiveSentence } from "../../read_aloud/controller";
import { centringScroll, setSpeakingHighlight } from "../../read_aloud/sentence_highlight";
import type { ExcerptContent } from "../capture";
import { inHiddenPart } from "./section_parts";

/** The fly-in of a spoken sentence's card starts this far above the middle
 * of the window's bottom edge: the sentence has no selection to start from. */
const FLY_IN_LIFT = 80;

export interface NodePoint {
  node: number;
  offset: number;
}

const SPACE = /\s/;

/** Where `needle` lies in the text made of `texts` with each run of white
 * space as one space and leading white space dropped; `near` is an offset in
 * that text. Null when it is not there or holds only white space. */
export function findCollapsed(texts: readonly string[], needle: string, near: number): { from: NodePoint; to: NodePoint } | null {
  const wanted = needle.replace(/\s+/g, " ").trim();
  if (wanted === "") return null;
  let collapsed = "";
  const points: NodePoint[] = [];
  texts.forEach((text, node) => {
    for (let offset = 0; offset < text.length; offset++) {
      const space = SPACE.test(text[offset]!);
      if (space && (collapsed === "" || collapsed.endsWith(" "))) continue;
      collapsed += space ? " " : text[offset];
      points.push({ node, offset });
    }
  });
  let at = collapsed.startsWith(wanted, near) ? near : -1;
  for (let i = collapsed.indexOf(wanted); at !== near && i >= 0; i = collapsed.indexOf(wanted, i + 1)) {
    if (at < 0 || Math.abs(i - near) < Math.abs(at - near)) at = i;
  }
  if (at < 0) return null;
  const last = points[at + wanted.length - 1]!;
  return { from: points[at]!, to: { node: last.node, offset: last.offset + 1 } };
}

/** The range of the sentence in a section document, or null. */
export function sentenceInSection(doc: Document, sentence: Pick<ActiveSentence, "text" | "start">): Range | null {
  if (!doc.body) return null;
  const nodes: Text[] = [];
  const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node as Text);
  const found = findCollapsed(
    nodes.map((n) => n.data),
    sentence.text,
    sentence.start,
  );
  if (!found) return null;
  const range = doc.createRange();
  range.setStart(nodes[found.from.node]!, found.from.offset);
  range.setEnd(nodes[found.to.node]!, found.to.offset);
  return range;
}

export interface ShownSection {
  doc: Document;
  index: number;
}

/** What the highlight needs of the book view: the sections it shows, and
 * the scroll of its renderer. */
export interface SpeakingView {
  renderer: HTMLElement & {
    getContents?: () => ShownSection[];
    scrolled?: boolean;
    containerPosition?: number;
    scrollToAnchor?: (anchor: Range) => Promise<void>;
  };
}

/** The excerpt of the sentence being read in the shown section; null when
 * that section is not shown or does not hold it. */
export function sentenceExcerpt(
  view: SpeakingView & { getCFI(index: number, range: Range): string },
  sentence: ActiveSentence,
  label: string,
): ExcerptContent | null {
  const section = view.renderer.getContents?.().find((s) => s.index === sentence.unit - 1);
  const range = section ? sentenceInSection(section.doc, sentence) : null;
  if (!section || !range) return null;
  const text = sentence.text.trim();
  return {
    anchor: { kind: "epub", cfi: view.getCFI(section.index, range), ...(label ? { label } : {}), quote: { exact: text } },
    excerptText: text,
    point: { x: window.innerWidth / 2, y: window.innerHeight - FLY_IN_LIFT },
  };
}

/** Scrolled flow: the sentence to the middle of the view; pages: the page
 * that holds it. */
async function bringIntoView(view: SpeakingView, doc: Document, range: Range): Promise<void> {
  const renderer = view.renderer;
  if (!renderer.scrolled) {
    await renderer.scrollToAnchor?.(range);
    return;
  }
  // A sentence in a part of a long section not shown yet has no place on
  // the page to scroll to until its part is shown.
  if (inHiddenPart(range.startContainer)) await renderer.scrollToAnchor?.(range);
  const frame = doc.defaultView?.frameElement?.getBoundingClientRect();
  if (!frame || renderer.containerPosition === undefined) return;
  const rect = range.getBoundingClientRect();
  const by = centringScroll({ top: frame.top + rect.top, bottom: frame.top + rect.bottom }, renderer.getBoundingClientRect());
  if (by !== 0) renderer.containerPosition += by;
}

/** Highlights `active` in the shown section and keeps it in view; answers
 * what the reader calls when a section has loaded, with its document (the
 * view lists it only after it is displayed). */
export function useBookSpeakingHighlight(active: ActiveSentence | null, viewRef: RefObject<SpeakingView | null>): (loaded: ShownSection) => void {
  const current = useRef(active);
  current.current = active;
  const scrolledTo = useRef("");

  const show = useCallback(
    (loaded?: ShownSection) => {
      const view = viewRef.current;
      const shown = loaded ? [loaded] : (view?.renderer.getContents?.() ?? []);
      for (const { doc } of shown) setSpeakingHighlight(doc.defaultView, []);
      const sentence = current.current;
      if (!sentence) scrolledTo.current = "";
      const section = sentence ? shown.find((s) => s.index === sentence.unit - 1) : undefined;
      const range = section && sentence ? sentenceInSection(section.doc, sentence) : null;
      if (!section || !range || !sentence) return;
      setSpeakingHighlight(section.doc.defaultView, [range]);
      // A section still loading is scrolled by the view itself once shown.
      const key = `${sentence.unit}:${sentence.start}:${sentence.end}`;
      if (loaded || !view || scrolledTo.current === key) return;
      scrolledTo.current = key;
      void bringIntoView(view, section.doc, range);
    },
    [viewRef],
  );

  useEffect(() => show(), [active, show]);
  return show;
}
