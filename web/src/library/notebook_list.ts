// How the library labels, filters and orders notebooks, and the stored
// choices of the library screen (its tab and the notebook sort). Pure apart
// from the storage functions.
import type { Notebook } from "../ipc";
import { filterNeedle, readStoredChoice, writeStoredChoice } from "../import/document_list";
import { STORAGE_KEYS } from "../lib/storage_keys";

export const NOTEBOOK_SORTS = ["recent", "due", "title", "cards"] as const;
export type NotebookSort = (typeof NOTEBOOK_SORTS)[number];

/** Menu labels, in menu order (page texts). */
export const NOTEBOOK_SORT_LABELS: Record<NotebookSort, string> = {
  recent: "Recently changed",
  due: "Most due",
  title: "Title",
  cards: "Most cards",
};

type Sortable = Pick<Notebook, "title" | "modifiedAt" | "dueCount" | "cardCount">;

const byRecentChange = (a: Sortable, b: Sortable) => b.modifiedAt - a.modifiedAt;
const byTitle = (a: Sortable, b: Sortable) => a.title.localeCompare(b.title);

const NOTEBOOK_COMPARATORS: Record<NotebookSort, (a: Sortable, b: Sortable) => number> = {
  recent: byRecentChange,
  due: (a, b) => b.dueCount - a.dueCount || byRecentChange(a, b),
  title: byTitle,
  cards: (a, b) => b.cardCount - a.cardCount || byTitle(a, b),
};

/** A sorted copy; equal keys keep the backend's order (most recently changed
 * first). */
export function sortNotebooks<T extends Sortable>(notebooks: readonly T[], sort: NotebookSort): T[] {
  return [...notebooks].sort(NOTEBOOK_COMPARATORS[sort]);
}

export function filterNotebooks<T extends Pick<Notebook, "title">>(notebooks: readonly T[], text: string): T[] {
  const needle = filterNeedle(text);
  if (needle === "") return [...notebooks];
  return notebooks.filter((n) => n.title.toLowerCase().includes(needle));
}

function counted(count: number, singular: string, plural: string): string {
  return count + " " + (count === 1 ? singular : plural);
}

/** "1 source · 3 cards" */
export function notebookCountsLine(notebook: Pick<Notebook, "documentCount" | "cardCount">): string {
  return counted(notebook.documentCount, "source", "sources") + " · " + counted(notebook.cardCount, "card", "cards");
}

/** The due cards over every listed notebook. */
export function totalDue(notebooks: readonly Pick<Notebook, "dueCount">[]): number {
  return notebooks.reduce((sum, n) => sum + n.dueCount, 0);
}

// ---- stored choices -----------------------------------------------------------

export const LIBRARY_TABS = ["documents", "notebooks"] as const;
export type LibraryTab = (typeof LIBRARY_TABS)[number];


export const readLibraryTab = (): LibraryTab => readStoredChoice(STORAGE_KEYS.libraryTab, LIBRARY_TABS, "documents");
export const writeLibraryTab = (tab: LibraryTab): void => writeStoredChoice(STORAGE_KEYS.libraryTab, tab);
export const readNotebookSort = (): NotebookSort => readStoredChoice(STORAGE_KEYS.notebookSort, NOTEBOOK_SORTS, "recent");
export const writeNotebookSort = (sort: NotebookSort): void => writeStoredChoice(STORAGE_KEYS.notebookSort, sort);
