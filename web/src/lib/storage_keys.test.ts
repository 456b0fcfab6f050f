import { describe, expect, it } from "vitest";
import { migrateStorageKeys, type KeyedStorage } from "./storage_keys";

/** An ordered in-memory storage area. */
class MemoryStorage implements KeyedStorage {
  readonly entries = new Map<string, string>();
  constructor(initial: Record<string, string>) {
    for (const [key, value] of Object.entries(initial)) this.entries.set(key, value);
  }
  get length() {
    return this.entries.size;
  }
  key(index: number) {
    return [...this.entries.keys()][index] ?? null;
  }
  getItem(key: string) {
    return this.entries.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.entries.set(key, value);
  }
  removeItem(key: string) {
    this.entries.delete(key);
  }
}

const cases: { name: string; before: Record<string, string>; after: Record<string, string>; copied: number }[] = [
  {
    name: "a former theme moves",
    before: { "quillbrook.theme": "dark" },
    after: { "stackmere.theme": "dark" },
    copied: 1,
  },
  {
    name: "a value under the new key wins and the old key still goes",
    before: { "quillbrook.theme": "dark", "stackmere.theme": "light" },
    after: { "stackmere.theme": "light" },
    copied: 0,
  },
  {
    name: "the colon separator is kept",
    before: { "quillbrook:pdf-zoom:abc": "1.5", "quillbrook:library-tab": "notebooks" },
    after: { "stackmere:pdf-zoom:abc": "1.5", "stackmere:library-tab": "notebooks" },
    copied: 2,
  },
  {
    name: "every collected key moves although removing reorders the area",
    before: { "quillbrook.a": "1", "quillbrook.b": "2", "quillbrook.c": "3", other: "x" },
    after: { other: "x", "stackmere.a": "1", "stackmere.b": "2", "stackmere.c": "3" },
    copied: 3,
  },
  {
    name: "keys that only resemble the former prefix stay",
    before: { quillbrook: "1", "quillbrookish.x": "2", "x.quillbrook.y": "3", "Quillbrook.theme": "dark" },
    after: { quillbrook: "1", "quillbrookish.x": "2", "x.quillbrook.y": "3", "Quillbrook.theme": "dark" },
    copied: 0,
  },
  {
    name: "an empty value is still a value",
    before: { "quillbrook.excerptHintSeen": "" },
    after: { "stackmere.excerptHintSeen": "" },
    copied: 1,
  },
];

describe("migrateStorageKeys", () => {
  it.each(cases)("$name", ({ before, after, copied }) => {
    const storage = new MemoryStorage(before);
    expect(migrateStorageKeys(storage)).toBe(copied);
    expect(Object.fromEntries(storage.entries)).toEqual(after);
  });

  it("a value that cannot be copied keeps its old key; the others still move", () => {
    const storage = new MemoryStorage({ "quillbrook.theme": "dark", "quillbrook.review": "{}" });
    const setItem = storage.setItem.bind(storage);
    storage.setItem = (key, value) => {
      if (key === "stackmere.theme") throw new Error("quota");
      setItem(key, value);
    };
    expect(migrateStorageKeys(storage)).toBe(1);
    expect(Object.fromEntries(storage.entries)).toEqual({ "quillbrook.theme": "dark", "stackmere.review": "{}" });
  });
});
