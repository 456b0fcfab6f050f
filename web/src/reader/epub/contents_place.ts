// Which Contents entry holds a place in a section, as the engine reports it
// with every relocation (and the page list's entry likewise). The engine
// finds it by walking the section's entries in turn, resolving each one's
// element by its fragment and comparing it with the place, on every page
// turn; in a section holding thousands of entries (a dictionary's letter)
// each comparison counts the element's siblings, and a turn near the
// section's end held the page for seconds. Here each section document's
// entries are resolved once, and while they stand in document order (as a
// Contents does) the entry is found by halving. Entries out of order are
// left to the engine's walk, which answers the same as before.

/** One Contents entry of a section as the engine groups them. */
interface PlacedItem {
  fragment?: string;
  item: unknown;
}

/** The engine's per-section group: the entry before the section, and the
 * section's own entries in Contents order. */
interface SectionGroup {
  prev?: unknown;
  items?: PlacedItem[];
}

/** The engine's Contents progress, as far as this file reads it. */
export interface ContentsProgress {
  ids?: (string | undefined)[];
  map?: Map<string | undefined, SectionGroup | undefined>;
  getFragment?: (doc: Document, fragment: string | undefined) => Element | null | undefined;
  getProgress(index: number, range?: Range | null): unknown;
}

/** The entries of one group that have an element in one document: their
 * places in the group and their elements, in the group's order. */
interface Resolved {
  at: number[];
  elements: Element[];
}

/** Per section document, per group: its resolved entries, or null when
 * their elements are not in document order. */
const resolvedByDocument = new WeakMap<Document, WeakMap<PlacedItem[], Resolved | null>>();

const DOCUMENT_NODE = 9;
const DOCUMENT_POSITION_FOLLOWING = 4;

function inDocumentOrder(elements: readonly Element[]): boolean {
  for (let i = 1; i < elements.length; i++) {
    const [a, b] = [elements[i - 1]!, elements[i]!];
    if (a !== b && !(a.compareDocumentPosition(b) & DOCUMENT_POSITION_FOLLOWING)) return false;
  }
  return true;
}

function resolve(doc: Document, items: PlacedItem[], getFragment: NonNullable<ContentsProgress["getFragment"]>): Resolved | null {
  let byGroup = resolvedByDocument.get(doc);
  if (!byGroup) resolvedByDocument.set(doc, (byGroup = new WeakMap()));
  if (byGroup.has(items)) return byGroup.get(items)!;
  const resolved: Resolved = { at: [], elements: [] };
  items.forEach(({ fragment }, i) => {
    const element = getFragment(doc, fragment);
    if (!element) return;
    resolved.at.push(i);
    resolved.elements.push(element);
  });
  const kept = inDocumentOrder(resolved.elements) ? resolved : null;
  byGroup.set(items, kept);
  return kept;
}

/** Has every Contents progress of the engine (`prototype`, its class's)
 * find the entry of a place by look-up. Installed once; later calls do
 * nothing. */
export function lookUpContentsPlaces(prototype: ContentsProgress): void {
  const walk = prototype.getProgress;
  if ((walk as { lookUp?: boolean }).lookUp) return;
  const getProgress = function (this: ContentsProgress, index: number, range?: Range | null): unknown {
    const group = this.ids && this.map ? this.map.get(this.ids[index]) : undefined;
    const items = group?.items;
    // The book's nodes belong to its frame's realm: no `instanceof` here.
    const doc = range?.startContainer.getRootNode() as Document | undefined;
    if (!range || !items || !this.getFragment || doc?.nodeType !== DOCUMENT_NODE || (items.length === 1 && !items[0]!.fragment)) {
      return walk.call(this, index, range);
    }
    const resolved = resolve(doc, items, this.getFragment);
    if (!resolved) return walk.call(this, index, range);
    // The first entry whose element lies after the place's start; the
    // comparison grows along the document, so halving finds it.
    let low = 0;
    let high = resolved.elements.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      const element = resolved.elements[middle]!;
      // An element taken out of the section since: resolve the group again.
      if (!element.isConnected) {
        resolvedByDocument.get(doc)?.delete(items);
        return walk.call(this, index, range);
      }
      if (range.comparePoint(element, 0) > 0) high = middle;
      else low = middle + 1;
    }
    if (low === resolved.elements.length) return items[items.length - 1]!.item;
    return items[resolved.at[low]! - 1]?.item ?? group.prev;
  };
  Object.assign(getProgress, { lookUp: true });
  prototype.getProgress = getProgress;
}
