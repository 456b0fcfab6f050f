// From a PDF's outline to its chapters and the headings of its pages.
//
// An outline mixes levels (parts, chapters, sections); the chapter list is
// the shallowest level whose entries are short enough to be chapters.
import type { ChapterInput, PageText } from "../../ipc";

export interface OutlineEntry {
  label: string;
  /** 1-based. */
  page: number;
  /** 0 at the top level. */
  depth: number;
}

const MIN_PARENT_GAP = 3;
const LEAST_LENGTH_LIMIT = 40;
const LIMIT_SHARE = 0.1;

/** The entries of depth at most `level`, without the parents whose first
 * child (one level deeper) starts fewer than three pages after them: the
 * children stand for them. */
export function outlineAtLevel(entries: readonly OutlineEntry[], level: number): OutlineEntry[] {
  const within = entries.filter((e) => e.depth <= level);
  return within.filter((entry, i) => {
    const next = within[i + 1];
    return !(next && next.depth === entry.depth + 1 && next.page - entry.page < MIN_PARENT_GAP);
  });
}

function longestLength(list: readonly OutlineEntry[], pageCount: number): number {
  if (list.length === 1) return Math.max(1, pageCount - list[0]!.page + 1);
  let longest = 0;
  for (let i = 0; i + 1 < list.length; i++) longest = Math.max(longest, Math.max(1, list[i + 1]!.page - list[i]!.page));
  return longest;
}

/** The outline level that serves as the chapter list. */
export function chooseChapters(entries: readonly OutlineEntry[], pageCount: number): OutlineEntry[] {
  if (entries.length === 0) return [];
  const deepest = Math.max(...entries.map((e) => e.depth));
  const limit = Math.max(LEAST_LENGTH_LIMIT, Math.round(pageCount * LIMIT_SHARE));
  for (let level = 0; level < deepest; level++) {
    const list = outlineAtLevel(entries, level);
    if (list.length >= 2 && longestLength(list, pageCount) <= limit) return list;
  }
  return outlineAtLevel(entries, deepest);
}

export function chapterInputs(chapters: readonly OutlineEntry[]): ChapterInput[] {
  return chapters.map((c) => ({ title: c.label, unitStart: c.page }));
}

/** One PageText per page: its text, the heading of the outline entry that
 * applies to it (the last one starting at or before it), and whether one of
 * the chosen chapters starts on it. */
export function pageTexts(
  texts: readonly string[],
  outline: readonly OutlineEntry[],
  chapters: readonly OutlineEntry[],
): PageText[] {
  const chapterStarts = new Set(chapters.map((c) => c.page));
  const pages: PageText[] = [];
  let next = 0;
  let heading: string | null = null;
  for (let page = 1; page <= texts.length; page++) {
    while (next < outline.length && outline[next]!.page <= page) heading = outline[next++]!.label;
    pages.push({ page, text: texts[page - 1]!, heading, chapterStart: chapterStarts.has(page) });
  }
  return pages;
}
