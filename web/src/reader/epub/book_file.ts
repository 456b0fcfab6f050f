// Making a foliate book from a stored EPUB, and reading its sections' text.
import type { FoliateBook } from "foliate-js/view.js";
import { convertFileSrc, type Document as LibraryDocument, type PageText } from "../../ipc";
import { openBookArchive } from "./book_archive";
import { checkBookPackage } from "./book_package";
import { lookUpContentsPlaces } from "./contents_place";
import { deferPictures } from "./deferred_pictures";
import { turnBeforeStep } from "./long_section_pacing";
import { isMarkupType } from "./sanitize";
import { readSectionsAsShown } from "./section_documents";
import { sectionBodyText } from "./section_text";

/** The stored file of `document` as a File named like it. A failed fetch
 * rejects with "Could not read " + the title. */
export async function fetchStoredBook(document: LibraryDocument): Promise<File> {
  let response: Response;
  try {
    response = await fetch(convertFileSrc(document.filePath));
  } catch {
    throw new Error(`Could not read ${document.title}`);
  }
  if (!response.ok) throw new Error(`Could not read ${document.title}`);
  return new File([await response.blob()], document.fileName, { type: "application/epub+zip" });
}

async function isZip(file: Blob): Promise<boolean> {
  const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
  return head[0] === 0x50 && head[1] === 0x4b && head[2] === 0x03 && head[3] === 0x04;
}

/** The book in `file`, its sections read as the reader shows them. A zip
 * archive is read through the bounded loader; anything else is left to the
 * engine, which names what is wrong with it. */
export async function openBook(file: File): Promise<FoliateBook> {
  const [{ makeBook }, { TOCProgress }] = await Promise.all([import("foliate-js/view.js"), import("foliate-js/progress.js")]);
  lookUpContentsPlaces(TOCProgress.prototype);
  let book: FoliateBook;
  if (file.size > 0 && (await isZip(file))) {
    const [{ EPUB }, loader] = await Promise.all([import("foliate-js/epub.js"), openBookArchive(file)]);
    await checkBookPackage(loader.loadText);
    // A section naming many pictures is read with them deferred
    // (deferred_pictures.ts). Which files are sections is known once the
    // package is read, before the engine reads any of them.
    const sectionTypes = new Map<string, string>();
    const loadText = async (name: string) => {
      const text = await loader.loadText(name);
      const type = sectionTypes.get(name);
      if (text === null || type === undefined) return text;
      await turnBeforeStep(text);
      const deferred = deferPictures(text, type);
      // The engine parses it next.
      await turnBeforeStep(deferred);
      return deferred;
    };
    book = await new EPUB({ ...loader, loadText }).init();
    const types = new Map((book.resources?.manifest ?? []).map((item) => [item.href, item.mediaType]));
    for (const section of book.sections) {
      const type = types.get(section.id);
      if (section.id !== undefined && type !== undefined && isMarkupType(type)) sectionTypes.set(section.id, type);
    }
  } else {
    book = await makeBook(file);
  }
  readSectionsAsShown(book);
  return book;
}

const collapse = (text: string | null | undefined) => (text ?? "").replace(/\s+/g, " ").trim();

/** The body text of a section document (blocks separated, no script or
 * style) and its first h1–h3 heading, white space collapsed and trimmed. */
export function sectionText(doc: Document): { text: string; heading: string | null } {
  const heading = collapse(doc.querySelector("h1, h2, h3")?.textContent);
  return { text: sectionBodyText(doc), heading: heading || null };
}

export function sectionPageText(index: number, doc: Document): PageText | null {
  const { text, heading } = sectionText(doc);
  if (!text) return null;
  return { page: index + 1, text, heading, chapterStart: heading !== null };
}

/** Every section's PageText. With `strict` a section that fails to load fails
 * the whole book; otherwise it is skipped. */
export async function bookPageTexts(book: FoliateBook, { strict, signal }: { strict: boolean; signal?: AbortSignal }): Promise<PageText[]> {
  const pages: PageText[] = [];
  for (const [index, section] of book.sections.entries()) {
    if (signal?.aborted) throw new DOMException("aborted", "AbortError");
    if (!section.createDocument) continue;
    let doc: Document;
    try {
      doc = await section.createDocument();
    } catch (error) {
      if (strict) throw error;
      continue;
    }
    const page = sectionPageText(index, doc);
    if (page) pages.push(page);
  }
  return pages;
}
