// Pictures of a section that holds many, loaded when they are shown rather
// than all before the section is. The engine's loader unpacks every picture
// a section names, one after another, before it shows the section: a comic
// or a picture dictionary of 10,000 pictures in one section kept the reader
// on "Opening…" for most of a minute and held every picture in memory. Such
// a section is read with its pictures' references moved aside (the engine
// then loads none of them), and the pictures of the part shown are unpacked
// from the book's file as it is shown. The tree is the same either way:
// places, find, indexing and read-aloud name the same nodes.
import type { FoliateBook } from "foliate-js/view.js";

/** Where an <img>'s src waits until the picture is shown. */
export const DEFERRED_SRC = "data-stackmere-src";
/** Where an SVG <image>'s href waits. */
export const DEFERRED_HREF = "data-stackmere-href";
/** Sections naming fewer pictures than this are loaded as the engine does. */
export const DEFER_FROM = 64;

const XLINK_NS = "http://www.w3.org/1999/xlink";
const XHTML_TYPES = new Set(["application/xhtml+xml", "application/xml", "text/xml"]);

/** Counts `<img` and `<image` openings in `text`, up to `enough`. */
function picturesNamed(text: string, enough: number): number {
  const lower = /<(?:img|image|svg:image)\b/gi;
  let count = 0;
  while (count < enough && lower.exec(text) !== null) count++;
  return count;
}

/** The section file `text` (of media type `type`) with its pictures'
 * references moved aside when it names at least `from` pictures; otherwise,
 * and when it does not parse as its type, `text` itself. */
export function deferPictures(text: string, type: string, from: number = DEFER_FROM): string {
  const base = type.split(";")[0]!.trim().toLowerCase();
  const xml = XHTML_TYPES.has(base);
  if ((!xml && base !== "text/html") || picturesNamed(text, from) < from) return text;
  const doc = new DOMParser().parseFromString(text, xml ? "application/xhtml+xml" : "text/html");
  // Left to the engine, which reads a file that is not well-formed as HTML.
  if (doc.getElementsByTagName("parsererror").length > 0 || !doc.documentElement) return text;
  for (const img of doc.querySelectorAll("img[src]")) {
    img.setAttribute(DEFERRED_SRC, img.getAttribute("src")!);
    img.removeAttribute("src");
  }
  for (const image of doc.getElementsByTagNameNS("http://www.w3.org/2000/svg", "image")) {
    const href = image.getAttributeNS(XLINK_NS, "href") ?? image.getAttribute("href");
    if (href === null) continue;
    image.setAttribute(DEFERRED_HREF, href);
    image.removeAttributeNS(XLINK_NS, "href");
    image.removeAttribute("href");
  }
  return xml ? new XMLSerializer().serializeToString(doc) : "<!DOCTYPE html>\n" + doc.documentElement.outerHTML;
}

/** What the pictures are read through: the book's sections (each resolving
 * a reference against its own path) and files. */
export interface PictureSource {
  /** The book path a reference of section `index` names. */
  resolve(index: number, reference: string): string | null;
  /** The media type of the book file `path`; null when the book has none. */
  typeOf(path: string): string | null;
  loadBlob(path: string): Promise<Blob | null>;
}

/** The picture source of an opened foliate book. */
export function bookPictureSource(book: FoliateBook): PictureSource {
  const types = new Map<string, string>();
  for (const item of book.resources?.manifest ?? []) if (item.href && item.mediaType) types.set(item.href, item.mediaType);
  return {
    resolve: (index, reference) => {
      try {
        return book.sections[index]?.resolveHref?.(reference) ?? null;
      } catch {
        return null;
      }
    },
    typeOf: (path) => types.get(path) ?? null,
    loadBlob: (path) => book.loadBlob?.(path) ?? Promise.resolve(null),
  };
}

/** Loads the deferred pictures of shown section documents. The URLs made
 * for a document are released when its frame goes away, or at `close`. */
export class DeferredPictures {
  private readonly urls = new Map<Document, string[]>();
  private closed = false;

  constructor(private readonly source: PictureSource) {}

  /** Loads, one after another, the deferred pictures of section `index`
   * shown in `doc` for which `shown` holds. A picture the book lacks stays
   * empty; a failing one is logged and passed over. */
  async show(doc: Document, index: number, shown: (element: Element) => boolean = () => true): Promise<void> {
    if (this.closed) return;
    const waiting = [...doc.querySelectorAll(`[${DEFERRED_SRC}], [${DEFERRED_HREF}]`)].filter(shown);
    if (waiting.length === 0) return;
    let urls = this.urls.get(doc);
    if (!urls) {
      this.urls.set(doc, (urls = []));
      doc.defaultView?.addEventListener("pagehide", () => this.release(doc), { once: true });
    }
    for (const element of waiting) {
      if (this.closed || !this.urls.has(doc)) return;
      const attr = element.hasAttribute(DEFERRED_SRC) ? DEFERRED_SRC : DEFERRED_HREF;
      const reference = element.getAttribute(attr);
      // Taken at once: a part shown again meanwhile does not load it twice.
      element.removeAttribute(attr);
      const path = reference === null ? null : this.source.resolve(index, reference);
      const type = path === null ? null : this.source.typeOf(path);
      if (path === null || type === null) continue;
      try {
        const blob = await this.source.loadBlob(path);
        if (!blob || this.closed || !this.urls.has(doc)) continue;
        // Typed from the manifest: an SVG picture shows only as one.
        const url = URL.createObjectURL(new Blob([blob], { type }));
        urls.push(url);
        element.setAttribute(attr === DEFERRED_SRC ? "src" : "href", url);
      } catch (error) {
        console.error("could not load a picture of the book", path, error);
      }
    }
  }

  private release(doc: Document): void {
    for (const url of this.urls.get(doc) ?? []) URL.revokeObjectURL(url);
    this.urls.delete(doc);
  }

  /** Releases every URL made; later pictures are not loaded. */
  close(): void {
    this.closed = true;
    for (const doc of [...this.urls.keys()]) this.release(doc);
  }
}
