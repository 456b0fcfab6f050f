// Deep nesting in a book section: a few thousand nested elements crash the
// browser's layout of the section frame and stall the paginator's walks over
// it for seconds, while no real book needs more than a few dozen levels.

/** Elements nested deeper than this are flattened. Browsers' own HTML
 * parsers stop nesting at 512; a quarter of that keeps the paginator's
 * walks short too. */
export const MAX_NESTING = 128;

/** Flattens `root`'s tree below `max` levels, in place and without
 * recursion: every element at depth `max` keeps all it contained, text and
 * elements in document order, but as its direct children, each element
 * emptied (its content follows it instead of sitting inside it). */
export function flattenDeepNesting(root: Element, max: number = MAX_NESTING): void {
  const stack: { element: Element; depth: number }[] = [{ element: root, depth: 0 }];
  while (stack.length > 0) {
    const { element, depth } = stack.pop()!;
    if (depth === max) {
      flattenInto(element);
      continue;
    }
    for (let child = element.lastElementChild; child; child = child.previousElementSibling) stack.push({ element: child, depth: depth + 1 });
  }
}

function flattenInto(element: Element): void {
  if (element.firstElementChild === null) return;
  const doc = element.ownerDocument;
  const walker = doc.createTreeWalker(element, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
  const flat: Node[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) flat.push(node.nodeType === Node.ELEMENT_NODE ? node.cloneNode(false) : doc.importNode(node, false));
  element.replaceChildren(...flat);
}
