// A long section cut, for showing, into parts of consecutive blocks. The
// engine lays out the whole document it shows and measures every node of
// it on each turn, so a section of megabytes holds the page for seconds at
// every step; shown a part at a time, the other parts stay in the document
// (places, find, highlights and the spoken sentence all still name the same
// nodes) but are taken out of the flow and not laid out.

/** Weight of a part: characters of text, a picture counting as many. */
export const PART_WEIGHT = 40_000;
/** A section is cut only past this weight; below it, it is shown whole. */
export const CUT_ABOVE = 100_000;
const PICTURE_WEIGHT = 400;
const PICTURE_NAMES = new Set(["img", "svg", "video", "image", "object"]);
const PICTURES = [...PICTURE_NAMES].join(", ");

/** The attribute that numbers the part a block belongs to. */
export const PART_ATTR = "data-stackmere-part";

function weightOf(element: Element): number {
  // Most blocks are paragraphs of bare text: no search for pictures in them.
  const inside = element.firstElementChild ? element.querySelectorAll(PICTURES).length : 0;
  const pictures = inside + (PICTURE_NAMES.has(element.localName) ? 1 : 0);
  return (element.textContent?.length ?? 0) + pictures * PICTURE_WEIGHT;
}

/** The blocks a part is made of, in document order: the body's children,
 * a child heavier than a part taken apart into its own children. */
function blocksOf(body: Element, partWeight: number): { element: Element; weight: number }[] {
  const blocks: { element: Element; weight: number }[] = [];
  const gather = (parent: Element) => {
    for (const element of parent.children) {
      const weight = weightOf(element);
      if (weight > partWeight && element.childElementCount > 1) gather(element);
      else blocks.push({ element, weight });
    }
  };
  gather(body);
  return blocks;
}

/** The parts of one shown section document. */
export class SectionParts {
  /** For each part: its first block and its weight before it. */
  private readonly starts: { block: number; before: number }[];
  private readonly total: number;

  private constructor(
    /** The blocks parts are made of, in document order. */
    readonly blocks: readonly Element[],
    starts: { block: number; before: number }[],
    total: number,
  ) {
    this.starts = starts;
    this.total = total;
  }

  /** Cuts `doc` into parts, numbering each block's part in `PART_ATTR`;
   * null (and the document untouched) when it is light enough to show
   * whole or cannot be cut at block boundaries. */
  static cut(doc: Document, { cutAbove = CUT_ABOVE, partWeight = PART_WEIGHT } = {}): SectionParts | null {
    const body = doc.body;
    if (!body || weightOf(body) <= cutAbove) return null;
    const blocks = blocksOf(body, partWeight);
    const starts: { block: number; before: number }[] = [];
    let before = 0;
    let inPart = 0;
    blocks.forEach(({ weight }, index) => {
      if (starts.length === 0 || (inPart > 0 && inPart + weight > partWeight)) {
        starts.push({ block: index, before });
        inPart = 0;
      }
      inPart += weight;
      before += weight;
    });
    if (starts.length < 2) return null;
    let part = 0;
    blocks.forEach(({ element }, index) => {
      if (part + 1 < starts.length && starts[part + 1]!.block === index) part++;
      element.setAttribute(PART_ATTR, String(part));
    });
    return new SectionParts(
      blocks.map((b) => b.element),
      starts,
      before,
    );
  }

  get count(): number {
    return this.starts.length;
  }

  private partOfBlock(block: number): number {
    let lo = 0;
    let hi = this.starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.starts[mid]!.block <= block) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  /** The part that shows `node`: the one of the block holding it; for a
   * node outside every block (the body, a wrapper, loose text between
   * blocks), the part of the first block at or after it. */
  partOf(node: Node): number {
    let lo = 0;
    let hi = this.blocks.length - 1;
    // The first block that does not lie wholly before `node`.
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      const block = this.blocks[mid]!;
      if (block === node || block.contains(node)) return this.partOfBlock(mid);
      if (block.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING) lo = mid + 1;
      else hi = mid - 1;
    }
    return this.partOfBlock(Math.min(lo, this.blocks.length - 1));
  }

  private span(part: number): { from: number; size: number } {
    const from = this.starts[part]!.before;
    const to = part + 1 < this.starts.length ? this.starts[part + 1]!.before : this.total;
    return { from, size: to - from };
  }

  /** The part at `fraction` of the whole section, and the fraction of that
   * part it falls at. 1 is the end of the last part. */
  atFraction(fraction: number): { part: number; within: number } {
    const at = Math.min(1, Math.max(0, fraction)) * this.total;
    let part = 0;
    while (part + 1 < this.starts.length && this.starts[part + 1]!.before <= at) part++;
    if (fraction >= 1) part = this.starts.length - 1;
    const { from, size } = this.span(part);
    return { part, within: size > 0 ? Math.min(1, Math.max(0, (at - from) / size)) : 0 };
  }

  /** The fraction of the whole section that `within` of `part` is at. */
  sectionFraction(part: number, within: number): number {
    const { from, size } = this.span(part);
    return this.total > 0 ? (from + within * size) / this.total : 0;
  }

  /** The share of the whole section that `part` holds. */
  share(part: number): number {
    return this.total > 0 ? this.span(part).size / this.total : 1;
  }
}

/** The style that shows part `part` alone: every other block not laid
 * out at all. */
export function partRule(part: number): string {
  return `[${PART_ATTR}]:not([${PART_ATTR}="${part}"]) { display: none !important; }`;
}

/** Where a block of a hidden part is measured: beyond the start of the
 * page both across and down, so that a walk over the page's visible nodes
 * passes it (and all it holds) by, whatever the flow and direction. A box
 * that is not laid out otherwise measures at the page's very origin,
 * which lies on the first page. */
const AWAY = -100_000;

/** Makes the blocks of `doc` that `hidden` names measure as lying far off
 * the page. */
export function measureHiddenBlocksAway(doc: Document, hidden: (block: Element) => boolean): void {
  const realm = doc.defaultView as (Window & typeof globalThis) | null;
  if (!realm) return;
  const proto = realm.Element.prototype;
  const measure = proto.getBoundingClientRect;
  proto.getBoundingClientRect = function (this: Element) {
    return this.hasAttribute(PART_ATTR) && this.ownerDocument === doc && hidden(this) ? new realm.DOMRect(AWAY, AWAY, 0, 0) : measure.call(this);
  };
}

/** Whether `node` lies in a part of a long section that is not shown. */
export function inHiddenPart(node: Node): boolean {
  const element = node.nodeType === Node.ELEMENT_NODE ? (node as Element) : node.parentElement;
  const block = element?.closest(`[${PART_ATTR}]`);
  const view = node.ownerDocument?.defaultView;
  return Boolean(block && view && view.getComputedStyle(block).display === "none");
}
