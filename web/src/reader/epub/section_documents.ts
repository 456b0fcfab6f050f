// The documents the engine reads a section from outside the view (find,
// the Contents' progress, indexing, read-aloud) are the very documents the
// view shows: the section sanitised, then parsed. A place found in one is
// a path of element steps, so it names the same words in the other only
// when both trees are alike, and the sanitiser changes the tree in many
// ways: it reads a file that is not well-formed XML as HTML (the engine
// answers the browser's error page before it has shown such a section), it
// takes out scripts, frames and forms, unwraps every element it does not
// know (a book's own tags, another namespace's, custom elements) and
// flattens deep nesting; an SVG section is shown as a page holding the
// drawing. Places from any other reading point past the words, and going
// to them throws inside the engine.
import type { FoliateBook } from "foliate-js/view.js";
import { BookFileTooLargeError } from "./book_archive";
import { turnBeforeStep } from "./long_section_pacing";
import { isMarkupType, sanitizeSection, sanitizeSectionPaced } from "./sanitize";

/** The document of the section file `text` of media type `type`, as the
 * reader shows it. */
export function shownSectionDocument(text: string, type: string): Document {
  return parsed(sanitizeSection(text, type, { page: true }));
}

const parsed = (page: { text: string; type: string }) => new DOMParser().parseFromString(page.text, page.type as DOMParserSupportedType);

/** The text of the section file `path`; a file that unpacks past the bound
 * reads as empty, as the reader shows nothing of it, so that find and
 * indexing pass over it as they pass over a missing file. */
async function sectionFileText(loadText: (path: string) => Promise<string | null>, path: string): Promise<string> {
  try {
    return (await loadText(path)) ?? "";
  } catch (error) {
    if (error instanceof BookFileTooLargeError) return "";
    throw error;
  }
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
    section.createDocument = async () => {
      const text = await sectionFileText(loadText, path);
      const page = await sanitizeSectionPaced(text, type, { page: true });
      await turnBeforeStep(page.text);
      return parsed(page);
    };
  }
}
