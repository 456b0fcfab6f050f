// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { sanitizeSection } from "./sanitize";
import { shownSectionDocument } from "./section_documents";

const XHTML = "application/xhtml+xml";

function page(body: string): string {
  return (
    '<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml" xmlns:o="urn:schemas-microsoft-com:office:office">' +
    `<head><title>T</title></head><body>${body}</body></html>`
  );
}

/** The element steps from the body down to the text node holding `text`:
 * what a place in the section (a CFI) is made of. */
function pathTo(doc: Document, text: string): string[] {
  const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.nodeValue?.includes(text)) continue;
    const steps: string[] = [];
    for (let at: Node | null = node; at && at !== doc.body; at = at.parentNode) {
      const parent = at.parentNode!;
      steps.unshift(`${at.nodeName.toLowerCase()}[${[...parent.childNodes].indexOf(at as ChildNode)}]`);
    }
    return steps;
  }
  throw new Error(`no text ${text}`);
}

/** The section as the reader shows it: sanitised, then parsed by the frame. */
function shown(text: string): Document {
  const out = sanitizeSection(text, XHTML, { page: true });
  return new DOMParser().parseFromString(out.text, out.type as DOMParserSupportedType);
}

describe("shownSectionDocument", () => {
  it.each([
    ["an unknown element around the words", "<p>before <story-note>inside</story-note> TARGET words</p>"],
    ["unknown elements wrapping blocks before them", "<chapter><p>one</p><p>two</p></chapter><p>TARGET words</p>"],
    ["an element of a foreign namespace", "<p>lead <o:p>office</o:p><span>x</span> TARGET words</p>"],
    ["a custom element holding the words", "<x-box><div><p>TARGET words</p></div></x-box>"],
    ["nesting deeper than is laid out", "<div>".repeat(300) + "<p>TARGET words</p>" + "</div>".repeat(300)],
  ])("puts words after %s where the shown section has them", (_name, body) => {
    const text = page(body);
    expect(pathTo(shownSectionDocument(text, XHTML), "TARGET")).toEqual(pathTo(shown(text), "TARGET"));
  });
});
