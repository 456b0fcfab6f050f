// Renaming the local-storage keys written under the product's former name.
//
// Earlier builds stored their preferences under "quillbrook." and
// "quillbrook:" keys. At start-up each is moved to the same key under
// "stackmere" with the same separator. A value already stored under the new
// key wins; the old key is removed either way, so the move runs once.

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
