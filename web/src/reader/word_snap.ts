// Word snapping of selections, in both readers: each end of a selection is
// widened to the whole word it falls inside, looking across neighbouring
// text nodes of the same run (a PDF text layer cuts words into spans).
// Selections made with Alt held keep their exact ends.

const MAX_NEIGHBOURS = 4;
const MAX_EXAMINED = 16;

export interface TextPosition {
  /** Index into the run's pieces. */
  piece: number;
  offset: number;
}

let segmenter: Intl.Segmenter | null = null;
function words(): Intl.Segmenter {
  segmenter ??= new Intl.Segmenter(undefined, { granularity: "word" });
  return segmenter;
}

/** The word segment that strictly contains `offset` in `text`, or null. */
export function wordAround(text: string, offset: number): [number, number] | null {
  for (const segment of words().segment(text)) {
    const start = segment.index;
    const end = start + segment.segment.length;
    if (start >= offset) break;
    if (segment.isWordLike && offset < end) return [start, end];
  }
  return null;
}

/** Where an end at `position` among the run's `pieces` moves: to the start of
 * its word (`edge` "start") or to its end. An end not inside a word stays. */
export function snapInRun(pieces: readonly string[], position: TextPosition, edge: "start" | "end"): TextPosition {
  const starts: number[] = [];
  let total = 0;
  for (const piece of pieces) {
    starts.push(total);
    total += piece.length;
  }
  const flat = pieces.join("");
  const word = wordAround(flat, starts[position.piece]! + position.offset);
  if (!word) return position;
  const target = edge === "start" ? word[0] : word[1];
  // The piece holding the target; an end at a piece boundary stays in the
  // earlier piece so the selection does not grow into the next one.
  for (let i = 0; i < pieces.length; i++) {
    const from = starts[i]!;
    const to = from + pieces[i]!.length;
    if (edge === "start" ? target >= from && target < to : target > from && target <= to) return { piece: i, offset: target - from };
  }
  return position;
}

function textNodesBeside(node: Text, forward: boolean, sameRun: (a: Text, b: Text) => boolean): Text[] {
  const root = node.ownerDocument.body ?? node.ownerDocument.documentElement;
  const walker = node.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  walker.currentNode = node;
  const found: Text[] = [];
  let previous = node;
  for (let examined = 0; examined < MAX_EXAMINED && found.length < MAX_NEIGHBOURS; examined++) {
    const next = (forward ? walker.nextNode() : walker.previousNode()) as Text | null;
    if (!next) break;
    if (!next.data) continue;
    if (!sameRun(previous, next)) break;
    found.push(next);
    previous = next;
  }
  return forward ? found : found.reverse();
}

const INLINE_DISPLAYS = new Set(["inline", "ruby", "contents"]);

function blockAncestor(node: Node): Element | null {
  let element = node.parentElement;
  while (element) {
    const display = element.ownerDocument.defaultView?.getComputedStyle(element).display ?? "block";
    if (!INLINE_DISPLAYS.has(display)) return element;
    element = element.parentElement;
  }
  return null;
}

/** Whether the text layer holding `element` is turned a quarter (by the
 * user or by the page itself), so that its lines run up and down the screen. */
function quarterTurned(element: Element): boolean {
  const rotation = Number(element.closest(".textLayer")?.getAttribute("data-main-rotation") ?? 0);
  return rotation === 90 || rotation === 270;
}

function sameLine(a: Element, b: Element): boolean {
  const ra = a.getBoundingClientRect();
  const rb = b.getBoundingClientRect();
  // Across the line and along it, as the layer's text reads.
  const turned = quarterTurned(a);
  const across = (r: DOMRect) => (turned ? { low: r.left, high: r.right } : { low: r.top, high: r.bottom });
  const along = (r: DOMRect) => (turned ? { low: r.top, high: r.bottom } : { low: r.left, high: r.right });
  const [ca, cb, la, lb] = [across(ra), across(rb), along(ra), along(rb)];
  const smaller = Math.min(ca.high - ca.low, cb.high - cb.low);
  const overlap = Math.min(ca.high, cb.high) - Math.max(ca.low, cb.low);
  const gap = Math.max(la.low, lb.low) - Math.min(la.high, lb.high);
  return overlap >= smaller / 2 && gap <= 0.15 * smaller;
}

/** Whether two text nodes belong to one run of text. */
export function sameRun(a: Text, b: Text): boolean {
  const pa = a.parentElement;
  const pb = b.parentElement;
  if (!pa || !pb) return false;
  if (pa === pb) return true;
  const layerA = pa.closest(".textLayer");
  if (layerA || pb.closest(".textLayer")) return layerA === pb.closest(".textLayer") && sameLine(pa, pb);
  return blockAncestor(a) === blockAncestor(b);
}

function snapEnd(node: Node, offset: number, edge: "start" | "end"): [Node, number] {
  if (!(node instanceof node.ownerDocument!.defaultView!.Text)) return [node, offset];
  const text = node as Text;
  const before = textNodesBeside(text, false, sameRun);
  const after = textNodesBeside(text, true, sameRun);
  const run = [...before, text, ...after];
  const moved = snapInRun(
    run.map((t) => t.data),
    { piece: before.length, offset },
    edge,
  );
  return [run[moved.piece]!, moved.offset];
}

/** Widens `selection` to whole words, keeping its direction. */
export function snapSelectionToWords(selection: Selection): void {
  if (selection.rangeCount === 0 || selection.isCollapsed) return;
  const range = selection.getRangeAt(0);
  const [startNode, startOffset] = snapEnd(range.startContainer, range.startOffset, "start");
  const [endNode, endOffset] = snapEnd(range.endContainer, range.endOffset, "end");
  const backward =
    selection.anchorNode === range.endContainer && selection.anchorOffset === range.endOffset && !range.collapsed;
  if (backward) selection.setBaseAndExtent(endNode, endOffset, startNode, startOffset);
  else selection.setBaseAndExtent(startNode, startOffset, endNode, endOffset);
}
