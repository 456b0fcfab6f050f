// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import type { DueCard } from "../ipc";
import { reviewKeyAction, type ReviewKeyState } from "./review_keys";
import {
  buildQueue,
  isDueListCurrent,
  isDueListFromToday,
  keepSession,
  noteReviewChange,
  readStoredSession,
  resetReviewChangesForTests,
  resumeSession,
  reviewDayOf,
} from "./review_session";
import { STORAGE_KEYS } from "../lib/storage_keys";

class MemoryStore {
  items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
}

const entry = (id: string) => ({ card: { id }, review: { cardId: id } }) as unknown as DueCard;
const ids = (queue: DueCard[]) => queue.map((e) => e.card.id);

describe("the stored session", () => {
  let store: MemoryStore;
  beforeEach(() => {
    store = new MemoryStore();
  });

  it("is written with its keys in order and read back", () => {
    keepSession({ notebookId: "n1", tagId: null }, [entry("a"), entry("b")], 3, store);
    expect(store.getItem(STORAGE_KEYS.reviewSession)).toBe('{"notebookId":"n1","tagId":null,"queueCardIds":["a","b"],"reviewedCount":3}');
    expect(readStoredSession(store)).toEqual({ notebookId: "n1", tagId: null, queueCardIds: ["a", "b"], reviewedCount: 3 });
    keepSession({ notebookId: "n1", tagId: null }, [], 4, store);
    expect(store.getItem(STORAGE_KEYS.reviewSession)).toBeNull();
  });

  it.each<[string, string]>([
    ["not JSON", "{"],
    ["not an object", "[1]"],
    ["a notebook id that is a number", '{"notebookId":1,"queueCardIds":[],"reviewedCount":0}'],
    ["an empty card id", '{"notebookId":null,"queueCardIds":[""],"reviewedCount":0}'],
    ["a negative count", '{"notebookId":null,"queueCardIds":["a"],"reviewedCount":-1}'],
    ["a fractional count", '{"notebookId":null,"queueCardIds":["a"],"reviewedCount":1.5}'],
    ["a tag id that is a number", '{"notebookId":null,"tagId":2,"queueCardIds":["a"],"reviewedCount":0}'],
  ])("a stored value that is %s is removed", (_name, raw) => {
    store.setItem(STORAGE_KEYS.reviewSession, raw);
    expect(readStoredSession(store)).toBeNull();
    expect(store.getItem(STORAGE_KEYS.reviewSession)).toBeNull();
  });

  it("an absent tag id reads as null", () => {
    store.setItem(STORAGE_KEYS.reviewSession, '{"notebookId":null,"queueCardIds":["a"],"reviewedCount":0}');
    expect(readStoredSession(store)?.tagId).toBeNull();
  });

  it("a storage that throws is no session and no crash", () => {
    const broken = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("full"); }, removeItem: () => {} };
    expect(readStoredSession(broken)).toBeNull();
    expect(() => keepSession({ notebookId: null, tagId: null }, [entry("a")], 0, broken)).not.toThrow();
  });
});

describe("building a queue", () => {
  const due = ["a", "b", "c", "d"].map(entry);
  const all = { notebookId: null, tagId: null };

  it("cuts the due list to the session size, or keeps it whole at 0", () => {
    expect(ids(buildQueue(due, all, null, 2))).toEqual(["a", "b"]);
    expect(ids(buildQueue(due, all, null, 0))).toEqual(["a", "b", "c", "d"]);
  });

  it("a restored session of the same deck keeps its order, drops cards no longer due and adds none", () => {
    const restored = { notebookId: null, tagId: null, queueCardIds: ["c", "x", "a"], reviewedCount: 2 };
    expect(ids(buildQueue(due, all, restored, 1))).toEqual(["c", "a"]);
  });

  it("a restored session of another deck is not used", () => {
    const restored = { notebookId: "n1", tagId: null, queueCardIds: ["c"], reviewedCount: 0 };
    expect(ids(buildQueue(due, all, restored, 0))).toEqual(["a", "b", "c", "d"]);
  });

  it("a due list fetched before the latest rating or undo is not current", () => {
    resetReviewChangesForTests();
    expect(isDueListCurrent(1000)).toBe(true);
    noteReviewChange(2000);
    expect(isDueListCurrent(1000)).toBe(false);
    expect(isDueListCurrent(2001)).toBe(true);
    noteReviewChange(1500); // an earlier time never moves the mark back
    expect(isDueListCurrent(1999)).toBe(false);
  });
});

describe("review keys", () => {
  const base: ReviewKeyState = { canUndo: true, hasCard: true, revealed: false, rating: false };
  const key = (k: Partial<KeyboardEvent>) => ({ key: "", code: "", ctrlKey: false, metaKey: false, altKey: false, target: null, ...k });
  it.each<[string, Partial<KeyboardEvent>, Partial<ReviewKeyState>, string | null]>([
    ["Ctrl+Z undoes", { key: "z", code: "KeyZ", ctrlKey: true }, {}, "undo/prevent"],
    ["Cmd+Z on another layout (physical Z) undoes", { key: "y", code: "KeyZ", metaKey: true }, {}, "undo/prevent"],
    ["Ctrl+Shift+Z undoes too", { key: "Z", code: "KeyZ", ctrlKey: true, shiftKey: true }, {}, "undo/prevent"],
    ["Ctrl+Z without a rating to undo does nothing", { code: "KeyZ", ctrlKey: true }, { canUndo: false, hasCard: false }, null],
    ["Space reveals", { key: " ", code: "Space" }, {}, "reveal/prevent"],
    ["Space while revealed does nothing", { key: " ", code: "Space" }, { revealed: true }, null],
    ["Alt+Space does nothing", { key: " ", code: "Space", altKey: true }, {}, null],
    ["S by physical key puts the card back", { key: "ы", code: "KeyS" }, {}, "later/prevent"],
    ["E opens the editor", { key: "e", code: "KeyE" }, {}, "edit/prevent"],
    ["a digit rates once revealed, without suppressing", { key: "3", code: "Digit3" }, { revealed: true }, "rate3"],
    ["a digit while hidden does nothing", { key: "1", code: "Digit1" }, {}, null],
    ["a digit while a rating is stored does nothing", { key: "2", code: "Digit2" }, { revealed: true, rating: true }, null],
    ["a digit by physical key alone does nothing", { key: "&", code: "Digit1" }, { revealed: true }, null],
    ["no card: S does nothing", { code: "KeyS" }, { hasCard: false }, null],
  ])("%s", (_name, event, state, expected) => {
    const hit = reviewKeyAction(key(event) as never, { ...base, ...state });
    const text = hit === null ? null : hit.action.kind === "rate" ? `rate${hit.action.rating}` : `${hit.action.kind}${hit.prevent ? "/prevent" : ""}`;
    expect(text).toBe(expected);
  });

  it("keys typed into a field are the field's", () => {
    const input = document.createElement("input");
    expect(reviewKeyAction(key({ key: " ", code: "Space", target: input }) as never, base)).toBeNull();
  });
});

describe("a session kept across days in the same tab", () => {
  const DAY = 86_400_000;
  const monday = Date.UTC(2026, 11, 14);
  const deck = { notebookId: "n1", tagId: null };
  let store: MemoryStore;
  beforeEach(() => {
    store = new MemoryStore();
  });

  it.each<[string, boolean, number]>([
    ["the same evening", true, monday + 23.5 * 3_600_000],
    ["the first minute of the next day", false, monday + DAY],
    ["three days later", false, monday + 3 * DAY + 10 * 3_600_000],
  ])("kept at 8 in the morning and opened %s: resumed %s", (_when, resumed, openedAt) => {
    keepSession(deck, [entry("a"), entry("b")], 3, store, reviewDayOf(monday + 8 * 3_600_000));
    const resume = resumeSession(store, openedAt);
    expect(resume?.deck).toEqual(deck);
    if (resumed) {
      expect(resume?.restored?.queueCardIds).toEqual(["a", "b"]);
      expect(resume?.startedDay).toBe(monday);
    } else {
      // A new day is a new session of the same deck: its queue comes from
      // today's due list and its count starts again.
      expect(resume?.restored).toBeNull();
      expect(resume?.startedDay).toBe(reviewDayOf(openedAt));
      expect(store.getItem(STORAGE_KEYS.reviewSession)).toBeNull();
    }
  });

  it("a session kept without its day (an older page in the same tab) resumes as it was", () => {
    store.setItem(STORAGE_KEYS.reviewSession, '{"notebookId":"n1","tagId":null,"queueCardIds":["a"],"reviewedCount":1}');
    expect(resumeSession(store, monday)?.restored?.queueCardIds).toEqual(["a"]);
  });

  it("nothing kept resumes nothing", () => {
    expect(resumeSession(store, monday)).toBeNull();
  });

  it("a due list fetched on an earlier day is not built from, even with no rating since", () => {
    expect(isDueListFromToday(monday + 10, monday + 20)).toBe(true);
    expect(isDueListFromToday(monday - 10, monday + 20)).toBe(false);
  });
});
