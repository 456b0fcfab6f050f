import { describe, expect, it } from "vitest";
import { migrateStorageKeys, STORAGE_KEYS, type KeyedStorage } from "./storage_keys";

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

describe("the stored keys", () => {
  const keys = Object.values(STORAGE_KEYS).map((key) => (typeof key === "function" ? key("id") : key));

  it("are distinct and under the product's name", () => {
    expect(new Set(keys).size).toBe(keys.length);
    for (const key of keys) expect(key).toMatch(/^stackmere[.:][A-Za-z][\w.-]*(:id)?$/);
  });

  // The spellings users' values are stored under, today's and the former
  // name's. Each must arrive at its key, or those values are lost.
  it.each([
    ["stackmere.theme", STORAGE_KEYS.theme],
    ["stackmere.reading", STORAGE_KEYS.readingAppearance],
    ["stackmere.defaultMarker", STORAGE_KEYS.defaultMarker],
    ["stackmere.excerptHintSeen", STORAGE_KEYS.excerptHintSeen],
    ["stackmere.googleTtsNotice", STORAGE_KEYS.onlineVoiceConsent],
    ["stackmere.translationNoticeSeen", STORAGE_KEYS.translationNoticeSeen],
    ["stackmere.translationTargetLanguage", STORAGE_KEYS.translationTarget],
    ["stackmere.reading-goal", STORAGE_KEYS.readingGoal],
    ["stackmere.review", STORAGE_KEYS.reviewPreference],
    ["stackmere.reviewSession.v1", STORAGE_KEYS.reviewSession],
    ["quillbrook.theme", STORAGE_KEYS.theme],
    ["quillbrook:library-tab", STORAGE_KEYS.libraryTab],
    ["stackmere:library-tab", STORAGE_KEYS.libraryTab],
    ["stackmere:notebook-sort", STORAGE_KEYS.notebookSort],
    ["stackmere:library-sort", STORAGE_KEYS.documentSort],
    ["stackmere:serve-token", STORAGE_KEYS.serveToken],
    ["stackmere:workspace-layout:n1", STORAGE_KEYS.workspaceLayout("n1")],
    ["stackmere:mindmap-viewport:n1", STORAGE_KEYS.canvasViewport("n1")],
    ["stackmere:mindmap-density:n1", STORAGE_KEYS.canvasDensity("n1")],
    ["stackmere:mindmap-outline:n1", STORAGE_KEYS.canvasOutline("n1")],
    ["stackmere:reader-sidebar:d1", STORAGE_KEYS.readerSidebar("d1")],
    ["quillbrook:pdf-zoom:d1", STORAGE_KEYS.pdfZoom("d1")],
    ["stackmere:pdf-view:d1", STORAGE_KEYS.pdfView("d1")],
  ])("a value stored under %s is read under its key", (former, key) => {
    const storage = new MemoryStorage({ [former]: "kept" });
    migrateStorageKeys(storage);
    expect(storage.getItem(key)).toBe("kept");
  });
});
