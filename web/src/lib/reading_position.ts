// The reading position a reader stores for its document: where each reader
// opens from it, and the progress the shelf and the source switcher show.
// One reading of the stored text, so every screen gives one answer for one
// book.
//
// The text is written by the page (compact JSON, keys in this order) and kept
// by the backend without parsing: persisted, so the forms must not change.
//   {"kind":"pdf","page":P,"offset":O}   page 1-based, offset 0..1 of that page
//   {"kind":"epub","cfi":C,"fraction":F} fraction 0..1 of the whole book
// Older or hand-made texts are read leniently: a position without `kind`
// counts as a page position, a missing or unusable offset as 0.

export type ReadingPosition = { kind: "pdf"; page: number; offset: number } | { kind: "epub"; cfi: string; fraction: number };

function finite(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

function clampUnit(value: number): number {
  return Math.min(1, Math.max(0, value));
}

/** The stored text's fields, or null when it is absent, not JSON or not an object. */
function storedFields(text: string | null): Record<string, unknown> | null {
  if (!text) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : null;
}

/** The page position the text holds, or null when it holds none: where the
 * PDF reader opens (it clamps the page to the document) and what progress
 * counts, so the two never disagree. */
export function storedPagePosition(text: string | null): { page: number; offset: number } | null {
  return pagePosition(storedFields(text));
}

function pagePosition(fields: Record<string, unknown> | null): { page: number; offset: number } | null {
  if (fields === null || fields.kind === "epub") return null;
  const page = finite(fields.page);
  if (page === null) return null;
  return { page, offset: clampUnit(finite(fields.offset) ?? 0) };
}

/** The CFI to open an e-book at, or null when the text holds none. */
export function storedCfi(text: string | null): string | null {
  const fields = storedFields(text);
  return fields?.kind === "epub" && typeof fields.cfi === "string" ? fields.cfi : null;
}

/** How far the document has been read, 0 to 1, or null when there is no
 * usable position. A page position counts pages (page 1 at its top is 0)
 * and needs a positive page count; an e-book position carries its own
 * fraction. */
export function readingProgress(document: { readingPosition: string | null; pageCount: number | null }): number | null {
  const fields = storedFields(document.readingPosition);
  if (fields === null) return null;
  if (fields.kind === "epub") {
    const fraction = finite(fields.fraction);
    return fraction === null ? null : clampUnit(fraction);
  }
  const position = pagePosition(fields);
  const pageCount = document.pageCount;
  if (position === null || pageCount === null || !(pageCount > 0)) return null;
  return clampUnit((position.page + position.offset - 1) / pageCount);
}
