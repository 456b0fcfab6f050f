// Contents links that name no file of the book. Some generators write the
// Contents' links as if it sat beside the sections when it sits a folder
// above them ("chapter.xhtml" for "text/chapter.xhtml"). Such a link means
// the section of its file name; when several folders hold that name (a
// book carrying its translations in folders of their own), the one that
// shares the most folders with the link, and then the one nearest the top,
// is meant. A name that no section has, or two equally near, stays unmended.
import type { FoliateBook, FoliateTocItem } from "foliate-js/view.js";

const folders = (path: string) => path.split("/").slice(0, -1);

/** How many leading folders `a` and `b` share. */
function sharedFolders(a: string[], b: string[]): number {
  let n = 0;
  while (n < a.length && n < b.length && a[n] === b[n]) n++;
  return n;
}

/** `href` pointed at the section among `sectionPaths` it means, its
 * fragment kept: one of the same file name, the one sharing the most
 * folders with it, then the least deep; null when none or two tie. */
export function mendedHref(href: string, sectionPaths: readonly string[]): string | null {
  const hashAt = href.indexOf("#");
  const path = hashAt < 0 ? href : href.slice(0, hashAt);
  const fragment = hashAt < 0 ? "" : href.slice(hashAt);
  const name = path.slice(path.lastIndexOf("/") + 1);
  if (!name) return null;
  const linkFolders = folders(path);
  const ranked = sectionPaths
    .filter((p) => p === name || p.endsWith(`/${name}`))
    .map((p) => ({ path: p, shared: sharedFolders(folders(p), linkFolders), depth: folders(p).length }))
    .sort((a, b) => b.shared - a.shared || a.depth - b.depth);
  const [best, next] = ranked;
  if (!best || (next && next.shared === best.shared && next.depth === best.depth)) return null;
  return best.path + fragment;
}

/** Mends, in place and before the view reads them, the Contents links of
 * `book` that name no file of it, so that the jumps and the mark on the
 * current entry both find their section. */
export function mendContentsLinks(book: FoliateBook): void {
  if (!book.resolveHref) return;
  const paths = book.sections.flatMap((section) => (section.id === undefined ? [] : [section.id]));
  // Whether a link resolves, and where it is mended to, depend on its file
  // alone, and the engine looks a file up by going through the whole
  // manifest and spine: each file is settled once, not once per entry (a
  // dictionary's Contents names a few files tens of thousands of times).
  const settled = new Map<string, string | null>();
  const mendedFile = (file: string, href: string) => {
    let mended = settled.get(file);
    if (mended === undefined) settled.set(file, (mended = book.resolveHref!(href) !== null ? null : mendedHref(file, paths)));
    return mended;
  };
  const mend = (items: FoliateTocItem[] | undefined) => {
    for (const item of items ?? []) {
      if (item.href) {
        const file = item.href.split("#")[0]!;
        const mended = mendedFile(file, item.href);
        if (mended !== null) item.href = mended + item.href.slice(file.length);
      }
      mend(item.subitems);
    }
  };
  mend(book.toc);
}
