// The readable text of a book section, as a reader sees it: every block
// (paragraph, heading, list item, table cell, line break) ends a word, so
// adjacent blocks never run together in the index, and the text of script,
// style and other non-content elements is not text at all.

/** Elements that flow inside a line; every other element ends a word. */
const INLINE = new Set([
  "a", "abbr", "b", "bdi", "bdo", "big", "cite", "code", "data", "del", "dfn", "em", "font", "i", "ins", "kbd",
  "label", "mark", "q", "ruby", "rb", "rt", "rp", "s", "samp", "small", "span", "strike", "strong", "sub", "sup",
  "time", "tt", "u", "var",
]);

/** Elements whose content is never shown as text. */
const NOT_TEXT = new Set(["script", "style", "noscript", "template", "head", "title"]);

function collect(node: Node, out: string[]): void {
  for (let child = node.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === Node.TEXT_NODE || child.nodeType === Node.CDATA_SECTION_NODE) {
      out.push(child.nodeValue ?? "");
    } else if (child.nodeType === Node.ELEMENT_NODE) {
      const name = (child as Element).localName.toLowerCase();
      if (NOT_TEXT.has(name)) continue;
      const block = !INLINE.has(name);
      if (block) out.push(" ");
      collect(child, out);
      if (block) out.push(" ");
    }
  }
}

/** The text of `doc`'s body (or its root, for a section without a body) with
 * white space collapsed and trimmed. */
export function sectionBodyText(doc: Document): string {
  const root = doc.body ?? doc.documentElement;
  if (!root) return "";
  const out: string[] = [];
  collect(root, out);
  return out.join("").replace(/\s+/g, " ").trim();
}
