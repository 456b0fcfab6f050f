// The documents the engine reads a section from outside the view (find,
// the Contents' progress, indexing, read-aloud) are parsed as the shown
// section is: as HTML when the file is not well-formed XML. The engine
// itself switches to HTML only once it has shown such a section; before,
// it answers the browser's error page, whose find results name places that
// are not in the section the reader shows, and going there throws inside
// the engine. A body holding elements the sanitiser takes out (scripts,
// frames, forms) is read sanitised, for the same reason: those elements
// count in a place's path. An SVG section is shown as a page holding the
// drawing, and read as that page too: the engine's find expects a body,
// and without one the whole book's find fails. (Other sections are parsed
// once and not sanitised, which keeps indexing a long book as quick as
// before.)
import type { FoliateBook } from "foliate-js/view.js";
import { isMarkupType, REMOVED_ELEMENTS, sanitizeSection } from "./sanitize";

const REMOVED = REMOVED_ELEMENTS.join(", ");

function sanitisedDocument(text: string, type: string): Document {
  const page = sanitizeSection(text, type, { page: true });
  return new DOMParser().parseFromString(page.text, page.type as DOMParserSupportedType);
}

function notWellFormed(doc: Document): boolean {
  return doc.getElementsByTagName("parsererror").length > 0 || !doc.documentElement?.namespaceURI;
}

/** The document of the section file `text` of media type `type`, parsed as
 * the reader shows it. */
export function shownSectionDocument(text: string, type: string): Document {
  const parser = new DOMParser();
  const base = type.split(";")[0]!.trim().toLowerCase();
  if (base === "image/svg+xml") return sanitisedDocument(text, type);
  let doc = parser.parseFromString(text, base as DOMParserSupportedType);
  if (base !== "text/html" && notWellFormed(doc)) doc = parser.parseFromString(text, "text/html");
  return doc.body?.querySelector(REMOVED) ? sanitisedDocument(text, type) : doc;
}

/** Gives every markup section of `book` a createDocument that answers the
 * document as the reader shows it. The type is taken now: the engine's
 * loader changes it to HTML once it has shown a section that is not XML. */
export function readSectionsAsShown(book: FoliateBook): void {
  const { loadText, resources } = book;
  if (!loadText || !resources) return;
  for (const section of book.sections) {
    const path = section.id;
    const type = path === undefined ? undefined : resources.getItemByHref(path)?.mediaType;
    if (!section.createDocument || path === undefined || !type || !isMarkupType(type)) continue;
    section.createDocument = async () => shownSectionDocument((await loadText(path)) ?? "", type);
  }
}
