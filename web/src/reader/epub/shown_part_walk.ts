// The paginator's walk for the visible range of a long section, passing the
// hidden parts by at a step. At every turn the paginator walks the body
// with a tree walker that measures each node and rejects those off the
// page; the blocks of hidden parts measure far off it (section_parts.ts),
// so each is rejected, but one by one: in a section of 20,000 blocks that
// is 20,000 measures a turn for the few hundred the part shown holds. Here
// a hidden block the filter rejects takes the consecutive blocks of its
// part (siblings with only blank text or comments between) along with it:
// they measure as it does, so the walk finds the same nodes.
import { PART_ATTR } from "./section_parts";

const { FILTER_ACCEPT, FILTER_REJECT, FILTER_SKIP } = NodeFilter;

/** What the paginator shows its walker: elements, text and CDATA. */
const PAGINATOR_SHOWS = NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION;

/** A node the paginator's filter passes over without measuring it, that
 * holds nothing: blank text, or a node its walker does not show. */
function passedOver(node: Node): boolean {
  if (node.nodeType === 3 || node.nodeType === 4) return !node.nodeValue?.trim();
  return node.nodeType !== 1 && !node.firstChild;
}

/** For each block that begins a run of sibling blocks of one part (nothing
 * but passed-over nodes between them), the run's last block; runs of one
 * block are left out. */
export function siblingRuns(blocks: readonly Element[]): Map<Element, Element> {
  const runs = new Map<Element, Element>();
  let first = 0;
  for (let i = 1; i <= blocks.length; i++) {
    const prev = blocks[i - 1]!;
    const next = blocks[i];
    let between: Node | null = prev.nextSibling;
    while (next && between && between !== next && passedOver(between)) between = between.nextSibling;
    const continues = next !== undefined && between === next && next.getAttribute(PART_ATTR) === prev.getAttribute(PART_ATTR);
    if (continues) continue;
    if (i - 1 > first) runs.set(blocks[first]!, prev);
    first = i;
  }
  return runs;
}

interface Filter {
  acceptNode(node: Node): number;
}

/** A tree walker's `nextNode` over `root` (what the paginator calls), the
 * standard's steps, with a rejected hidden block's run passed at once. */
class ShownPartWalker {
  currentNode: Node;

  constructor(
    readonly root: Node,
    readonly whatToShow: number,
    private readonly filter: Filter,
    private readonly runs: ReadonlyMap<Element, Element>,
    private readonly hidden: (block: Element) => boolean,
  ) {
    this.currentNode = root;
  }

  private judge(node: Node): number {
    if (!(this.whatToShow & (1 << (node.nodeType - 1)))) return FILTER_SKIP;
    return this.filter.acceptNode(node);
  }

  /** Where the walk goes on from a rejected `node`. */
  private passed(node: Node): Node {
    const last = this.runs.get(node as Element);
    return last && this.hidden(node as Element) ? last : node;
  }

  nextNode(): Node | null {
    let node = this.currentNode;
    let result: number = FILTER_ACCEPT;
    for (;;) {
      while (result !== FILTER_REJECT && node.firstChild) {
        node = node.firstChild;
        result = this.judge(node);
        if (result === FILTER_ACCEPT) return (this.currentNode = node);
        if (result === FILTER_REJECT) node = this.passed(node);
      }
      let sibling: Node | null = null;
      for (let temporary: Node | null = node; temporary; temporary = temporary.parentNode) {
        if (temporary === this.root) return null;
        sibling = temporary.nextSibling;
        if (sibling) break;
      }
      if (!sibling) return null;
      node = sibling;
      result = this.judge(node);
      if (result === FILTER_ACCEPT) return (this.currentNode = node);
      if (result === FILTER_REJECT) node = this.passed(node);
    }
  }
}

/** Makes the paginator's walks of `doc`'s body pass hidden parts' blocks
 * (those `hidden` names, of `blocks`) by a run at a time. Other walkers
 * of the document are the browser's own. */
export function walkShownPartsOnly(doc: Document, blocks: readonly Element[], hidden: (block: Element) => boolean): void {
  let runs: Map<Element, Element> | null = null;
  const create = doc.createTreeWalker.bind(doc);
  doc.createTreeWalker = ((root: Node, whatToShow?: number, filter?: NodeFilter | null) => {
    const paginators = root === doc.body && whatToShow === PAGINATOR_SHOWS && typeof (filter as Filter | null)?.acceptNode === "function";
    if (!paginators) return create(root, whatToShow, filter);
    runs ??= siblingRuns(blocks);
    return new ShownPartWalker(root, whatToShow, filter as Filter, runs, hidden) as unknown as TreeWalker;
  }) as typeof doc.createTreeWalker;
}
