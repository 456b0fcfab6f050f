// The CFI of a place in a section, written exactly as the engine writes it,
// with the child list of a large parent indexed once rather than at every
// call. The engine's own writer lists and groups every child of each
// ancestor of the place on each call: at every page turn of a section of
// 20,000 paragraphs that is the body's 40,000 children, twice (the start
// and the end of the shown range). Here such a parent's indexing is kept
// per document until its children change (seen synchronously through a
// mutation observer's pending records, so a change is never missed).

/** One step of a CFI path, as the engine's writer builds it. */
interface Step {
  id?: string;
  index: number;
  offset?: number | null;
}

/** A child-list chunk: an element, a run of text nodes, or a virtual slot. */
type Chunk = Node | Node[] | null | string;

interface Indexed {
  chunks: Chunk[];
  at: Map<Node, number>;
}

/** Parents with fewer children than this are indexed afresh each time:
 * cheap, and nothing to keep. */
const KEEP_FROM = 64;

const isText = (node: Node) => node.nodeType === 3 || node.nodeType === 4;
const isElement = (node: Node) => node.nodeType === 1;

/** The engine's grouping of a parent's children: elements at even places,
 * the text between two elements as one chunk at the odd place between them
 * (null where there is none), and virtual places at both ends. */
function indexChildren(parent: Node): Chunk[] {
  const chunks: Chunk[] = [];
  for (const node of parent.childNodes) {
    if (!isText(node) && !isElement(node)) continue;
    const last = chunks[chunks.length - 1];
    if (last === undefined) chunks.push(node);
    else if (isText(node)) {
      if (Array.isArray(last)) last.push(node);
      else if (isText(last as Node)) chunks[chunks.length - 1] = [last as Node, node];
      else chunks.push(node);
    } else if (isElement(last as Node)) chunks.push(null, node);
    else chunks.push(node);
  }
  if (chunks[0] && isElement(chunks[0] as Node)) chunks.unshift("first");
  const end = chunks[chunks.length - 1];
  if (end && !Array.isArray(end) && typeof end !== "string" && isElement(end)) chunks.push("last");
  chunks.unshift("before");
  chunks.push("after");
  return chunks;
}

function indexedOf(chunks: Chunk[]): Indexed {
  const at = new Map<Node, number>();
  chunks.forEach((chunk, index) => {
    if (Array.isArray(chunk)) for (const node of chunk) at.set(node, index);
    else if (chunk && typeof chunk !== "string") at.set(chunk, index);
  });
  return { chunks, at };
}

/** Per document: the indexing of its large parents, and the observer that
 * says when it no longer holds. */
const kept = new WeakMap<Document, { observer: MutationObserver | null; byParent: WeakMap<Node, Indexed> }>();

function keptFor(doc: Document) {
  let entry = kept.get(doc);
  if (!entry) {
    const realm = doc.defaultView as (Window & typeof globalThis) | null;
    const Observer = realm?.MutationObserver ?? globalThis.MutationObserver;
    const made: { observer: MutationObserver | null; byParent: WeakMap<Node, Indexed> } = { observer: null, byParent: new WeakMap() };
    if (Observer) {
      made.observer = new Observer(() => (made.byParent = new WeakMap()));
      made.observer.observe(doc, { childList: true, subtree: true });
    }
    kept.set(doc, (entry = made));
  }
  // Children changed since the last call: nothing kept holds.
  if (!entry.observer || entry.observer.takeRecords().length > 0) entry.byParent = new WeakMap();
  return entry;
}

function indexed(parent: Node): Indexed {
  const doc = parent.ownerDocument;
  if (!doc || parent.childNodes.length < KEEP_FROM) return indexedOf(indexChildren(parent));
  const entry = keptFor(doc);
  let found = entry.byParent.get(parent);
  if (!found) entry.byParent.set(parent, (found = indexedOf(indexChildren(parent))));
  return found;
}

function stepsTo(node: Node, offset: number | null): Step[] {
  const parent = node.parentNode!;
  const { chunks, at } = indexed(parent);
  const index = at.get(node) ?? -1;
  // An offset in a run of text nodes counts as in their joined text.
  const chunk = chunks[index];
  if (Array.isArray(chunk)) {
    let sum = 0;
    for (const x of chunk) {
      if (x === node) {
        sum += offset!;
        break;
      }
      sum += (x as CharacterData).nodeValue!.length;
    }
    offset = sum;
  }
  const step: Step = { id: (node as Element).id, index, offset };
  const steps = parent !== node.ownerDocument!.documentElement ? stepsTo(parent, null).concat(step) : [step];
  return steps.filter((x) => x.index !== -1);
}

const escape = (text: string) => text.replace(/[\^[\](),;=]/g, "^$&");

function stepText({ index, id, offset }: Step): string {
  return `/${index}` + (id ? `[${escape(id)}]` : "") + (offset != null && index % 2 ? `:${offset}` : "");
}

const pathText = (steps: Step[]) => steps.map(stepText).join("");

/** The CFI of `range` within its document, as the engine's `fromRange`
 * writes it. */
export function rangeCfi(range: Range): string {
  const { startContainer, startOffset, endContainer, endOffset } = range;
  const start = stepsTo(startContainer, startOffset);
  if (range.collapsed) return `epubcfi(${pathText(start)})`;
  const end = stepsTo(endContainer, endOffset);
  // The steps both ends share (no offset in them) are the range's parent.
  const parent: Step[] = [];
  const from: Step[] = [];
  const to: Step[] = [];
  let shared = true;
  for (let i = 0; i < Math.max(start.length, end.length); i++) {
    const a = start[i];
    const b = end[i];
    shared &&= a?.index === b?.index && !a?.offset && !b?.offset;
    if (shared) parent.push(a!);
    else {
      if (a) from.push(a);
      if (b) to.push(b);
    }
  }
  return `epubcfi(${[parent, from, to].map(pathText).join(",")})`;
}

/** The view's CFI of a place as the engine joins it to its section's. */
interface PlacingView {
  book: { sections: { cfi?: string }[] };
  getCFI(index: number, range?: Range | null): string;
}

/** Has `view` write the CFIs of its places through `rangeCfi`. */
export function writePlacesIndexed(view: PlacingView, cfi: { joinIndir(...parts: string[]): string; fake: { fromIndex(index: number): string } }): void {
  view.getCFI = function (this: PlacingView, index: number, range?: Range | null): string {
    const base = this.book.sections[index]!.cfi ?? cfi.fake.fromIndex(index);
    if (!range) return base;
    return cfi.joinIndir(base, rangeCfi(range));
  };
}
