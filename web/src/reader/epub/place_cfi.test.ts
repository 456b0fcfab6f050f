// @vitest-environment jsdom
import * as CFI from "foliate-js/epubcfi.js";
import { describe, expect, it } from "vitest";
import { rangeCfi, writePlacesIndexed } from "./place_cfi";

/** A section document of `markup` (XHTML when `xml`). */
function section(markup: string, { xml = false, dir = "" } = {}): Document {
  if (xml) {
    const text = `<html xmlns="http://www.w3.org/1999/xhtml"${dir ? ` dir="${dir}"` : ""}><head><title>s</title></head><body>${markup}</body></html>`;
    return new DOMParser().parseFromString(text, "application/xhtml+xml");
  }
  const doc = document.implementation.createHTMLDocument("s");
  if (dir) doc.documentElement.setAttribute("dir", dir);
  doc.body.innerHTML = markup;
  return doc;
}

/** Every range between two points of `doc`'s body, points taken at each
 * text node's start, middle and end and at each element's child offsets. */
function rangesOf(doc: Document, limit = 400): Range[] {
  const points: [Node, number][] = [];
  const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
  for (let node: Node | null = walker.currentNode; node; node = walker.nextNode()) {
    if (node.nodeType === 1) points.push([node, 0], [node, node.childNodes.length]);
    // (The test's DOM refuses offsets inside CDATA.)
    else if (node.nodeType === 4) points.push([node, 0]);
    else {
      const length = node.nodeValue!.length;
      points.push([node, 0], [node, length >> 1], [node, length]);
    }
  }
  const ranges: Range[] = [];
  const step = Math.max(1, Math.floor((points.length * points.length) / limit));
  for (let k = 0; k < points.length * points.length; k += step) {
    const [a, b] = [points[Math.floor(k / points.length)]!, points[k % points.length]!];
    const range = doc.createRange();
    range.setStart(a[0], a[1]);
    range.setEnd(b[0], b[1]);
    ranges.push(range);
  }
  return ranges;
}

const expectSameAsEngine = (doc: Document) => {
  const ranges = rangesOf(doc);
  expect(ranges.length).toBeGreaterThan(10);
  for (const range of ranges) expect(rangeCfi(range)).toBe(CFI.fromRange(range));
};

const many = (n: number, make: (i: number) => string) => Array.from({ length: n }, (_, i) => make(i)).join("");

describe("a place's CFI written with indexed child lists", () => {
  it.each([
    ["paragraphs", section("<h2>Title</h2><p>one</p><p>two <b>bold</b> three</p>"), ""],
    ["nested blocks", section("<div><section id='s'><p>deep <i>er <b>est</b></i></p></section></div><p>after</p>"), ""],
    ["loose text and comments", section("lead <!-- note --> text<p>p</p> tail <p>q</p><!-- end -->"), ""],
    ["ids to escape", section("<p id='a(b)[c]'>x</p><p id='d,e;f=g^h'>y</p>"), ""],
    ["pictures", section("<p>a<img src='x.png'/>b</p><figure><img src='y.png'/><figcaption>c</figcaption></figure>"), ""],
    ["right to left", section("<p dir='rtl'>שלום <b>עולם</b></p><p>مرحبا</p>", { dir: "rtl" }), ""],
    ["vertical writing", section("<p style='writing-mode: vertical-rl'>縦書きの<ruby>文<rt>ぶん</rt></ruby>章</p>"), ""],
    ["XHTML with CDATA", section("<p>a<![CDATA[ raw ]]>b</p><p>c</p>", { xml: true }), ""],
    ["a large body", section(many(300, (i) => `<p id="e${i}"><b>w${i}</b> meaning ${i}</p>` + (i % 3 ? "\n" : ""))), "large"],
    ["a large paragraph", section(`<p>${many(200, (i) => `t${i} <i>${i}</i> `)}</p>`), "large"],
  ])("%s", (_name, doc) => {
    expectSameAsEngine(doc);
    // Asked again (the child lists now kept): the same.
    expectSameAsEngine(doc);
  });

  it("splits of one text node count as its joined text", () => {
    const doc = section(many(100, (i) => `<p>p${i}</p>`) + "loose text at the end");
    const tail = doc.body.lastChild as Text;
    tail.splitText(5).splitText(4);
    expectSameAsEngine(doc);
  });

  it.each([
    ["a child added", (body: HTMLElement) => body.insertBefore(body.ownerDocument.createElement("hr"), body.children[10]!)],
    ["a child removed", (body: HTMLElement) => body.children[3]!.remove()],
    ["text put between two blocks", (body: HTMLElement) => body.insertBefore(body.ownerDocument.createTextNode("between"), body.children[20]!)],
    ["a text node split", (body: HTMLElement) => (body.lastChild as Text).splitText(3)],
  ])("follows the body's children after %s", (_name, change) => {
    const doc = section(many(120, (i) => `<p id="p${i}">p${i}</p>`) + "tail text");
    const place = () => {
      const range = doc.createRange();
      range.setStart(doc.body.children[60]!.firstChild!, 1);
      range.setEnd(doc.body.lastChild!, 2);
      return range;
    };
    expect(rangeCfi(place())).toBe(CFI.fromRange(place()));
    change(doc.body);
    expect(rangeCfi(place())).toBe(CFI.fromRange(place()));
  });

  it("the view's CFI joins the section's as the engine's does", () => {
    const doc = section(many(80, (i) => `<p>p${i}</p>`));
    const range = doc.createRange();
    range.setStart(doc.body.children[70]!.firstChild!, 1);
    range.collapse(true);
    const view = { book: { sections: [{ cfi: "/6/4[c1]" }, {}] }, getCFI: (_i: number, _r?: Range | null) => "" };
    writePlacesIndexed(view, CFI);
    expect(view.getCFI(0, range)).toBe(CFI.joinIndir("/6/4[c1]", CFI.fromRange(range)));
    expect(view.getCFI(1, range)).toBe(CFI.joinIndir(CFI.fake.fromIndex(1), CFI.fromRange(range)));
    expect(view.getCFI(1)).toBe(CFI.fake.fromIndex(1));
  });
});
