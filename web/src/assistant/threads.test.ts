import { describe, expect, it } from "vitest";
import type { ChatThread, DocumentSection } from "../ipc";
import { formatPageRange, needsNewThread, relativeDay, runningParts, summaryBinding } from "./threads";

const thread = (fields: Partial<ChatThread> = {}): ChatThread => ({
  id: "t",
  notebookId: "n",
  title: "New conversation",
  scope: "document",
  chapter: null,
  chapterStart: null,
  chapterEnd: null,
  documentId: "d1",
  createdAt: 0,
  modifiedAt: 0,
  ...fields,
});
const chapterThread = thread({ scope: "chapter", chapter: "Two", chapterStart: 5, chapterEnd: 9 });
const section: DocumentSection = { heading: "Three", pageStart: 10, pageEnd: 14, ord: 2, chunks: 4 };

describe("whether a request needs a new thread", () => {
  it.each([
    ["no thread", null, "d1", null, true],
    ["whole-book thread, whole book", thread(), "d1", null, false],
    ["whole-book thread, chapter not given", thread(), "d1", undefined, false],
    ["another document", thread(), "d2", null, true],
    ["thread without a document", thread({ documentId: null }), "d1", null, true],
    ["whole-book thread, a chapter", thread(), "d1", "Two", true],
    ["chapter thread, same chapter", chapterThread, "d1", "Two", false],
    ["chapter thread, another chapter", chapterThread, "d1", "Three", true],
    ["chapter thread, whole book", chapterThread, "d1", null, true],
  ] as const)("%s", (_case, open, documentId, chapter, expected) => {
    expect(needsNewThread(open, documentId, chapter)).toBe(expected);
  });
});

describe("the running request's parts beside the stored messages", () => {
  it.each([
    ["nothing stored yet", 4, 4, { question: true, answer: true }],
    ["the question stored, the answer streaming", 4, 5, { question: false, answer: true }],
    ["question and answer stored", 4, 6, { question: false, answer: false }],
    ["a first request in a new thread", 0, 0, { question: true, answer: true }],
  ] as const)("%s", (_case, baseline, stored, expected) => {
    expect(runningParts(baseline, stored)).toEqual(expected);
  });
});

describe("the summary row's chapter", () => {
  it.each([
    ["the open chapter thread's binding wins", chapterThread, section, { title: "Two", unitStart: 5, unitEnd: 9 }],
    ["a whole-book thread falls back on the pick", thread(), section, { title: "Three", unitStart: 10, unitEnd: 14 }],
    ["a thread missing its end is no binding", thread({ chapter: "Two", chapterStart: 5 }), null, null],
    ["nothing open, nothing picked", null, null, null],
  ] as const)("%s", (_case, open, picked, expected) => {
    expect(summaryBinding(open, picked)).toEqual(expected);
  });
});

describe("details of a thread and a passage", () => {
  it.each([
    [4, 4, "p. 4"],
    [4, 6, "pp. 4–6"],
  ])("pages %i to %i read %s", (start, end, expected) => {
    expect(formatPageRange(start, end)).toBe(expected);
  });

  const at = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h).getTime();
  const now = at(2026, 12, 16, 9);
  it.each([
    ["earlier today", at(2026, 12, 16, 0), "Today"],
    ["later today (clock skew)", at(2026, 12, 16, 23), "Today"],
    ["in the future", at(2026, 12, 20), "Today"],
    ["late last night", at(2026, 12, 15, 23), "Yesterday"],
    ["two days ago", at(2026, 12, 14), new Date(at(2026, 12, 14)).toLocaleDateString(undefined, { day: "numeric", month: "short" })],
    [
      "last year",
      at(2025, 12, 15),
      new Date(at(2025, 12, 15)).toLocaleDateString(undefined, { day: "numeric", month: "short", year: "numeric" }),
    ],
  ])("%s", (_case, modifiedAt, expected) => {
    expect(relativeDay(modifiedAt, now)).toBe(expected);
  });

  it("counts days across a daylight-saving change by local midnights", () => {
    // Whatever the zone, a date three calendar days back is never "Yesterday".
    const march = at(2026, 3, 30, 1);
    expect(relativeDay(at(2026, 3, 27, 23), march)).not.toMatch(/Today|Yesterday/);
    expect(relativeDay(at(2026, 3, 29, 0), march)).toBe("Yesterday");
  });
});
