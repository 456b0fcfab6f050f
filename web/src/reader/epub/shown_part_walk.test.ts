// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { PART_ATTR, SectionParts } from "./section_parts";
import { siblingRuns, walkShownPartsOnly } from "./shown_part_walk";

const { FILTER_ACCEPT, FILTER_REJECT, FILTER_SKIP } = NodeFilter;
const SHOWS = NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION;
const AWAY = -100_000;

interface Box {
  left: number;
  right: number;
}

/** A made-up layout of the part shown: each non-blank text node and each
 * picture a box 10 wide, one after another in document order; an element
 * spans what it holds. Blocks of hidden parts measure far off, as the
 * reader makes them. */
function layout(doc: Document, shown: number): (node: Node) => Box {
  const boxes = new Map<Node, Box>();
  let x = 0;
  const hiddenBlock = (element: Element) => element.hasAttribute(PART_ATTR) && element.getAttribute(PART_ATTR) !== String(shown);
  const place = (node: Node): Box | null => {
    if (node.nodeType === 1 && hiddenBlock(node as Element)) {
      boxes.set(node, { left: AWAY, right: AWAY });
      return null;
    }
    let box: Box | null = null;
    if (node.nodeType === 3 || node.nodeType === 4) box = node.nodeValue!.trim() ? { left: x, right: (x += 10) } : null;
    else if (node.nodeType === 1 && (node as Element).localName === "img") box = { left: x, right: (x += 10) };
    for (const child of node.childNodes) {
      const inner = place(child);
      if (inner) box = box ? { left: Math.min(box.left, inner.left), right: Math.max(box.right, inner.right) } : { ...inner };
    }
    boxes.set(node, box ?? { left: x, right: x });
    return box;
  };
  place(doc.body);
  return (node) => boxes.get(node) ?? { left: 0, right: 0 };
}

/** The paginator's filter over a window [start, end] of the layout, `mirror`
 * the width of a right-to-left page it maps back; counts its calls. */
function paginatorFilter(box: (node: Node) => Box, start: number, end: number, mirror = 0) {
  const map = ({ left, right }: Box): Box => (mirror ? { left: mirror - right, right: mirror - left } : { left, right });
  const filter = {
    calls: 0,
    acceptNode(node: Node): number {
      filter.calls++;
      const name = (node as Element).localName?.toLowerCase();
      if (name === "script" || name === "style") return FILTER_REJECT;
      const { left, right } = map(box(node));
      if (node.nodeType === 1) {
        if (right < start || left > end) return FILTER_REJECT;
        if (left >= start && right <= end) return FILTER_ACCEPT;
      } else {
        if (!node.nodeValue?.trim()) return FILTER_SKIP;
        if (right >= start && left <= end) return FILTER_ACCEPT;
      }
      return FILTER_SKIP;
    },
  };
  return filter;
}

function walk(walker: TreeWalker): Node[] {
  const nodes: Node[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
  return nodes;
}

const many = (n: number, make: (i: number) => string) => Array.from({ length: n }, (_, i) => make(i)).join("");

const FIXTURES: [string, string][] = [
  ["paragraphs", many(400, (i) => `<p id="p${i}">word ${i} <b>bold</b> and more</p>`)],
  ["blank text and comments between blocks", many(400, (i) => `<p>para ${i}</p>\n  ${i % 7 ? "" : "<!-- c -->\n"}`)],
  ["loose text between blocks", many(300, (i) => `<p>para ${i}</p>${i % 5 ? "" : `loose ${i}`}`)],
  ["nested blocks", many(6, (s) => `<section><h2>Part ${s}</h2>${many(80, (i) => `<div><p>${s}.${i} <i>deep</i></p></div>`)}</section>`)],
  ["pictures", many(300, (i) => (i % 2 ? `<div><img src="p${i}.png" alt="p"/></div>` : `<p>caption ${i}</p>`))],
  ["scripts and styles", many(300, (i) => (i % 50 ? `<p>p ${i}</p>` : `<style>p{}</style><script>1</script>`))],
];

describe("the paginator's walk over a long section shown in parts", () => {
  describe.each(FIXTURES)("%s", (name, markup) => {
    const doc = document.implementation.createHTMLDocument("s");
    doc.body.innerHTML = markup;
    // A picture weighs as much as a long paragraph: parts of several.
    const parts = SectionParts.cut(doc, { cutAbove: 1_000, partWeight: name === "pictures" ? 2_000 : 250 })!;
    const native = Document.prototype.createTreeWalker.bind(doc);
    let shown = 0;
    walkShownPartsOnly(doc, parts.blocks, (block) => block.getAttribute(PART_ATTR) !== String(shown));

    it("finds the nodes the browser's walker finds, in every part, through every window, either direction", () => {
      expect(parts.count).toBeGreaterThan(4);
      for (const part of [0, 1, Math.floor(parts.count / 2), parts.count - 1]) {
        shown = part;
        const box = layout(doc, part);
        const width = box(doc.body).right;
        for (const mirror of [0, width + 30]) {
          for (const [start, end] of [[0, 40], [35, 95], [width - 50, width], [-20, width + 20], [width / 2, width / 2 + 3]]) {
            const [a, b] = [paginatorFilter(box, start!, end!, mirror), paginatorFilter(box, start!, end!, mirror)];
            const expected = walk(native(doc.body, SHOWS, a));
            expect(walk(doc.createTreeWalker(doc.body, SHOWS, b))).toEqual(expected);
            // The hidden parts are passed a run at a time, not block by block.
            if (parts.count > 2) expect(b.calls).toBeLessThan(a.calls);
          }
        }
      }
    });
  });

  it("counts the hidden parts' blocks a run at a time", () => {
    const doc = document.implementation.createHTMLDocument("s");
    doc.body.innerHTML = many(2_000, (i) => `<p>paragraph ${i} of the section, long enough</p>\n`);
    const parts = SectionParts.cut(doc, { cutAbove: 1_000, partWeight: 4_000 })!;
    const shown = Math.floor(parts.count / 2);
    walkShownPartsOnly(doc, parts.blocks, (block) => block.getAttribute(PART_ATTR) !== String(shown));
    const filter = paginatorFilter(layout(doc, shown), 0, 1e9);
    walk(doc.createTreeWalker(doc.body, SHOWS, filter));
    const inShown = doc.querySelectorAll(`[${PART_ATTR}="${shown}"]`).length;
    // Each shown block, its text and the blank text after it; one call per hidden part.
    expect(filter.calls).toBeLessThanOrEqual(3 * inShown + 2 * parts.count);
  });

  it("leaves other walkers of the document to the browser", () => {
    const doc = document.implementation.createHTMLDocument("s");
    doc.body.innerHTML = many(50, (i) => `<p>p${i}</p>`);
    const parts = SectionParts.cut(doc, { cutAbove: 100, partWeight: 50 })!;
    walkShownPartsOnly(doc, parts.blocks, () => true);
    expect(doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT)).toBeInstanceOf(TreeWalker);
    expect(doc.createTreeWalker(doc.body.firstElementChild!, SHOWS, { acceptNode: () => FILTER_ACCEPT })).toBeInstanceOf(TreeWalker);
  });
});

describe("runs of sibling blocks", () => {
  it("run on over blank text and comments, within one part, and stop at anything else", () => {
    const doc = document.implementation.createHTMLDocument("s");
    doc.body.innerHTML = `<p ${PART_ATTR}="0">a</p> <!--x--> <p ${PART_ATTR}="0">b</p><p ${PART_ATTR}="1">c</p><p ${PART_ATTR}="1">d</p>text<p ${PART_ATTR}="1">e</p><div><p ${PART_ATTR}="1">f</p></div>`;
    const blocks = [...doc.querySelectorAll(`[${PART_ATTR}]`)];
    const runs = siblingRuns(blocks);
    const text = (element: Element | undefined) => element?.textContent;
    expect([...runs].map(([first, last]) => [text(first), text(last)])).toEqual([
      ["a", "b"],
      ["c", "d"],
    ]);
  });
});
