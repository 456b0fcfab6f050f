// One text value in the web view's local storage, read and written without
// ever throwing: a storage that is missing or refuses reads as empty and
// drops the write, so a preference lives for the page's life only.

/** The stored text under `key`, or null when there is none or it cannot be read. */
export function readStoredText(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores `value` under `key`; a refusing storage is ignored. */
export function writeStoredText(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // Preferences only: the value stays where it was used.
  }
}
