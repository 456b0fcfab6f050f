// Every key the page keeps in the web view's storage, and the start-up move
// of keys written under the product's former name.
//
// Stored: users' values live under these names, so a key is never renamed
// without moving its old name in `migrateStorageKeys` (and a test of it).
// The names keep the spellings they have always been stored under: the
// page's own preferences "stackmere." and the name, the screens' layout and
// view records "stackmere:" and the name; a key kept per notebook or
// document adds ":" and its id.
//
// Earlier builds stored their preferences under "quillbrook." and
// "quillbrook:" keys. At start-up each is moved to the same key under
// "stackmere" with the same separator. A value already stored under the new
// key wins; the old key is removed either way, so the move runs once.

/** Every stored key. Local storage unless marked as session storage. */
export const STORAGE_KEYS = {
  /** "light" or "dark"; absent follows the system. */
  theme: "stackmere.theme",
  /** The reader appearance record (tone, text layout, voice, rate, pitch). */
  readingAppearance: "stackmere.reading",
  /** The capture colour used last. */
  defaultMarker: "stackmere.defaultMarker",
  /** "1" once the first excerpt was captured. */
  excerptHintSeen: "stackmere.excerptHintSeen",
  /** "1" once the user accepted the note about online voices. */
  onlineVoiceConsent: "stackmere.googleTtsNotice",
  /** "1" once the translation notice was read. */
  translationNoticeSeen: "stackmere.translationNoticeSeen",
  /** The language code translations go to. */
  translationTarget: "stackmere.translationTargetLanguage",
  /** {"dailyMinutes": n}. */
  readingGoal: "stackmere.reading-goal",
  /** {"sessionLimit": n}. */
  reviewPreference: "stackmere.review",
  /** The library's open tab. */
  libraryTab: "stackmere:library-tab",
  /** The notebook shelf's sort. */
  notebookSort: "stackmere:notebook-sort",
  /** The document shelf's sort. */
  documentSort: "stackmere:library-sort",
  /** A notebook's workspace layout record. */
  workspaceLayout: (notebookId: string) => "stackmere:workspace-layout:" + notebookId,
  /** A notebook's map viewport record. */
  canvasViewport: (notebookId: string) => "stackmere:mindmap-viewport:" + notebookId,
  /** A notebook's map density. */
  canvasDensity: (notebookId: string) => "stackmere:mindmap-density:" + notebookId,
  /** "open" or "closed": a notebook's outline beside the map. */
  canvasOutline: (notebookId: string) => "stackmere:mindmap-outline:" + notebookId,
  /** A document's open reader sidebar tab. */
  readerSidebar: (documentId: string) => "stackmere:reader-sidebar:" + documentId,
  /** A PDF's zoom. */
  pdfZoom: (documentId: string) => "stackmere:pdf-zoom:" + documentId,
  /** A PDF's view record (fit, rotation). */
  pdfView: (documentId: string) => "stackmere:pdf-view:" + documentId,
  /** Session storage: the interrupted review session record. */
  reviewSession: "stackmere.reviewSession.v1",
  /** Session storage: the start of the UTC day the kept review session was
   * started on, in milliseconds. */
  reviewSessionDay: "stackmere.reviewSessionDay",
  /** Session storage: serve mode's token. */
  serveToken: "stackmere:serve-token",
} as const;

/** What the migration needs of a storage area (the Web Storage interface). */
export interface KeyedStorage {
  readonly length: number;
  key(index: number): string | null;
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

const FORMER_PREFIX = /^quillbrook([.:])/;

/** Moves every former key to its new name; answers how many values were
 * copied. Keys are collected before anything changes, since removing keys
 * reorders the storage's index. A value that cannot be copied (a full or
 * refusing storage) keeps its old key, so it is not lost and moves at a later
 * start. */
export function migrateStorageKeys(storage: KeyedStorage): number {
  let formerKeys: string[];
  try {
    formerKeys = [];
    for (let index = 0; index < storage.length; index++) {
      const key = storage.key(index);
      if (key !== null && FORMER_PREFIX.test(key)) formerKeys.push(key);
    }
  } catch {
    return 0;
  }
  let copied = 0;
  for (const oldKey of formerKeys) {
    try {
      const value = storage.getItem(oldKey);
      const newKey = oldKey.replace(FORMER_PREFIX, "stackmere$1");
      if (value !== null && storage.getItem(newKey) === null) {
        storage.setItem(newKey, value);
        copied++;
      }
      storage.removeItem(oldKey);
    } catch {
      // Left in place for the next start.
    }
  }
  return copied;
}
