// The engine's paginator taught to show a long section a part at a time
// (section_parts.ts). Its own methods are wrapped on the one instance, so
// every way into a place goes through the part that holds it: a turn past
// a part's last page shows the next part (and before its first, the one
// before), a jump to a node, a range or a fraction shows that node's part
// first, and the progress the paginator reports for a part is turned back
// into progress through the whole section. Places stay those of the whole
// section document, so stored positions and excerpts keep their meaning.
import { measureHiddenBlocksAway, PART_ATTR, partRule, SectionParts } from "./section_parts";
import { walkShownPartsOnly } from "./shown_part_walk";

type Anchor = number | Range | Node;

/** The paginator as this file drives it. */
export interface PartedPaginator extends HTMLElement {
  scrollToAnchor(anchor: Anchor, select?: boolean): Promise<void>;
  next(distance?: number): Promise<void>;
  prev(distance?: number): Promise<void>;
  setStyles(styles: string | [string, string] | undefined): void;
  getContents(): { doc: Document; index: number }[];
  readonly scrolled: boolean;
  readonly page: number;
  readonly pages: number;
  readonly start: number;
  readonly end: number;
  readonly viewSize: number;
  /** Lays the shown section out again, its pictures sized to the page. */
  render(): void;
}

/** Marks where the part's rule begins in the styles handed to the paginator. */
const MARK = "\n/* shown part */\n";

interface Shown {
  doc: Document;
  index: number;
  parts: SectionParts;
  part: number;
  /** The section's pictures, as the paginator gathers them to size them. */
  pictures: Element[];
}

/** What the paginator asks the body for when it sizes the pictures to the
 * page, at every layout. */
const PICTURE_QUERY = "img, svg, video";

/** Has the paginator size only the pictures of the part shown: it reads
 * each one's computed style in turn, and a section of 10,000 pictures held
 * the page for a second at every layout. */
function sizeShownPicturesOnly(at: Shown): void {
  const body = at.doc.body;
  const query = body.querySelectorAll.bind(body);
  body.querySelectorAll = ((selectors: string) =>
    selectors === PICTURE_QUERY ? at.pictures.filter(inShownPart(at)) : query(selectors)) as typeof body.querySelectorAll;
}

/** Told of what a section shows whenever that changes: the document, its
 * section index, and which of its elements are in the part shown. */
export type ShownListener = (doc: Document, index: number, shown: (element: Element) => boolean) => void;

const whole = () => true;

/** Whether `element` is in the part `at` shows. */
function inShownPart(at: Shown): (element: Element) => boolean {
  const part = String(at.part);
  return (element) => (element.closest(`[${PART_ATTR}]`)?.getAttribute(PART_ATTR) ?? part) === part;
}

function isVertical(doc: Document): boolean {
  const root = doc.documentElement;
  const mode = root && doc.defaultView ? doc.defaultView.getComputedStyle(root).writingMode : "";
  return mode.startsWith("vertical") || mode.startsWith("sideways");
}

/** Wraps `renderer` (a foliate paginator; a fixed-layout renderer shows
 * its sections whole) so that long sections are shown in parts; `onShown`
 * hears of every section loaded and every part shown. */
export function showLongSectionsInParts(renderer: PartedPaginator, onShown: ShownListener = () => {}): void {
  if (renderer.localName !== "foliate-paginator") {
    renderer.addEventListener("load", (event) => {
      const { doc, index } = (event as CustomEvent<{ doc: Document; index: number }>).detail;
      onShown(doc, index, whole);
    });
    return;
  }
  const original = {
    scrollToAnchor: renderer.scrollToAnchor.bind(renderer),
    next: renderer.next.bind(renderer),
    prev: renderer.prev.bind(renderer),
    setStyles: renderer.setStyles.bind(renderer),
    dispatchEvent: renderer.dispatchEvent.bind(renderer),
  };
  let shown: Shown | null = null;
  let base: string | [string, string] = "";
  let turning = false;
  /** While a part is swapped in the paginator measures it and goes back
   * to its last anchor, which lies in the part just hidden: the place it
   * reports then is no place of the reader's. */
  let swapping = false;

  const current = (): Shown | null => (shown && renderer.getContents()[0]?.doc === shown.doc ? shown : null);
  const withRule = (styles: string | [string, string], rule: string): string | [string, string] =>
    Array.isArray(styles) ? [styles[0], styles[1] + rule] : styles + rule;
  // Until the reader first sets its styles the paginator hands on none.
  const withoutRule = (styles: string | [string, string] | undefined): string | [string, string] =>
    Array.isArray(styles) ? [styles[0], (styles[1] ?? "").split(MARK)[0]!] : (styles ?? "").split(MARK)[0]!;
  const ruleOf = () => (shown ? MARK + partRule(shown.part) : "");

  // The paginator hands its stored styles to every section it loads: they
  // carry the rule of the part shown then, which is replaced here.
  renderer.setStyles = (styles) => {
    base = withoutRule(styles);
    original.setStyles(withRule(base, ruleOf()));
  };

  /** Shows `part` of the shown section and lets the paginator measure it
   * again (its size is taken once the document's fonts are ready). */
  const showPart = async (at: Shown, part: number) => {
    if (at.part === part) return;
    at.part = part;
    swapping = true;
    try {
      original.setStyles(withRule(base, ruleOf()));
      // The paginator sizes pictures to the page only when it lays a section
      // out, and here it sizes those of the part shown alone.
      if (at.pictures.some(inShownPart(at))) renderer.render();
      onShown(at.doc, at.index, inShownPart(at));
      await at.doc.fonts?.ready;
    } finally {
      swapping = false;
    }
  };

  renderer.scrollToAnchor = async (anchor, select) => {
    const at = current();
    if (!at) return original.scrollToAnchor(anchor, select);
    if (typeof anchor === "number") {
      const { part, within } = at.parts.atFraction(anchor);
      await showPart(at, part);
      return original.scrollToAnchor(within, select);
    }
    // The book's nodes and ranges belong to the frame's realm, not this one.
    const node = "startContainer" in anchor ? anchor.startContainer : anchor;
    if (node?.ownerDocument === at.doc) await showPart(at, at.parts.partOf(node));
    return original.scrollToAnchor(anchor, select);
  };

  const atPartEnd = () => (renderer.scrolled ? renderer.viewSize - renderer.end <= 2 : renderer.page >= renderer.pages - 2);
  const atPartStart = () => (renderer.scrolled ? renderer.start <= 0 : renderer.page <= 1);
  const turn = async (dir: 1 | -1, distance?: number) => {
    const at = current();
    const to = at ? at.part + dir : -1;
    if (!at || to < 0 || to >= at.parts.count || !(dir > 0 ? atPartEnd() : atPartStart())) {
      return dir > 0 ? original.next(distance) : original.prev(distance);
    }
    if (turning) return;
    turning = true;
    try {
      await showPart(at, to);
      await original.scrollToAnchor(dir > 0 ? 0 : 1);
    } finally {
      turning = false;
    }
  };
  renderer.next = (distance) => turn(1, distance);
  renderer.prev = (distance) => turn(-1, distance);

  renderer.dispatchEvent = (event: Event) => {
    const detail = (event as CustomEvent).detail as
      | { doc?: Document; index?: number; fraction?: number; size?: number }
      | undefined;
    // A section is cut as it loads, before the paginator lays it out.
    if (event.type === "load" && detail?.doc) {
      const doc = detail.doc;
      const index = detail.index ?? -1;
      const parts = isVertical(doc) ? null : SectionParts.cut(doc);
      const now: Shown | null = parts ? { doc, index, parts, part: 0, pictures: [...doc.body.querySelectorAll(PICTURE_QUERY)] } : null;
      shown = now;
      if (now) {
        const hidden = (block: Element) => block.getAttribute(PART_ATTR) !== String(now.part);
        measureHiddenBlocksAway(doc, hidden);
        walkShownPartsOnly(doc, now.parts.blocks, hidden);
        sizeShownPicturesOnly(now);
      }
      original.setStyles(withRule(base, ruleOf()));
      if (!now) onShown(doc, index, whole);
      // A stored place or a jump goes on to show the part that holds it
      // right after the load: what is shown is told once that has begun.
      else setTimeout(() => shown === now && onShown(doc, index, inShownPart(now)), 0);
    }
    if (event.type === "relocate" && swapping) return true;
    const at = current();
    if (event.type === "relocate" && at && detail && typeof detail.fraction === "number") {
      detail.fraction = at.parts.sectionFraction(at.part, detail.fraction);
      if (typeof detail.size === "number") detail.size *= at.parts.share(at.part);
    }
    return original.dispatchEvent(event);
  };
}
