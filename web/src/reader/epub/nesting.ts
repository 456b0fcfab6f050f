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

/** Elements that are content themselves, so two in a row are two things. */
const VOID = new Set(["area", "br", "col", "embed", "hr", "img", "input", "source", "track", "wbr"]);

/** Whether `shell`, an emptied element, adds nothing after `previous`: a
 * bare element of the same kind right after another (the thousand empty
 * wrappers of a hostile section become one). */
function addsNothing(shell: Element, previous: Node | undefined): boolean {
  return (
    previous instanceof Element &&
    previous.localName === shell.localName &&
    previous.attributes.length === 0 &&
    shell.attributes.length === 0 &&
    !VOID.has(shell.localName)
  );
}

function flattenInto(element: Element): void {
  if (element.firstElementChild === null) return;
  const doc = element.ownerDocument;
  const walker = doc.createTreeWalker(element, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
  const flat: Node[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.nodeType !== Node.ELEMENT_NODE) {
      flat.push(doc.importNode(node, false));
      continue;
    }
    const shell = node.cloneNode(false) as Element;
    if (!addsNothing(shell, flat.at(-1))) flat.push(shell);
  }
  element.replaceChildren(...flat);
}
