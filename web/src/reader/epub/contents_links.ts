// Contents links that name no file of the book. Some generators write the
// Contents' links as if it sat beside the sections when it sits a folder
// above them ("chapter.xhtml" for "text/chapter.xhtml"). When exactly one
// section has the file name such a link names, that section is the one it
// means; a name that two folders share, or none, stays unmended.
import type { FoliateBook, FoliateTocItem } from "foliate-js/view.js";

/** `href` pointed at the one section among `sectionPaths` whose file name
 * its path ends in, its fragment kept; null when there is not exactly one. */
export function mendedHref(href: string, sectionPaths: readonly string[]): string | null {
  const hashAt = href.indexOf("#");
  const path = hashAt < 0 ? href : href.slice(0, hashAt);
  const fragment = hashAt < 0 ? "" : href.slice(hashAt);
  const name = path.slice(path.lastIndexOf("/") + 1);
  if (!name) return null;
  const same = sectionPaths.filter((p) => p === name || p.endsWith(`/${name}`));
  return same.length === 1 ? same[0] + fragment : null;
}

/** Mends, in place and before the view reads them, the Contents links of
 * `book` that name no file of it, so that the jumps and the mark on the
 * current entry both find their section. */
export function mendContentsLinks(book: FoliateBook): void {
  if (!book.resolveHref) return;
  const paths = book.sections.flatMap((section) => (section.id === undefined ? [] : [section.id]));
  const mend = (items: FoliateTocItem[] | undefined) => {
    for (const item of items ?? []) {
      if (item.href && book.resolveHref!(item.href) === null) item.href = mendedHref(item.href, paths) ?? item.href;
      mend(item.subitems);
    }
  };
  mend(book.toc);
}
