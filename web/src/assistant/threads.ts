// The assistant panel's rules about conversations, as pure functions: when
// a question or a summary needs a thread of its own, the chapter binding a
// thread or a chapter stands for, and how a thread's day and a passage's
// pages are written.
import type { ChapterBinding, ChatThread, DocumentSection } from "../ipc";

/** True when `thread` cannot take the next request: there is none, it is
 * about another document, or it is bound to another chapter (null for the
 * whole book). */
export function needsNewThread(thread: ChatThread | null | undefined, documentId: string | null, chapterTitle?: string | null): boolean {
  if (!thread) return true;
  if (thread.documentId !== documentId) return true;
  return (thread.chapter ?? null) !== (chapterTitle ?? null);
}

/** The binding a stored chapter stands for. */
export function sectionBinding(section: DocumentSection): ChapterBinding {
  return { title: section.heading, unitStart: section.pageStart, unitEnd: section.pageEnd };
}

/** The binding of a chapter thread; null for a whole-book thread. */
export function threadBinding(thread: ChatThread | null | undefined): ChapterBinding | null {
  if (!thread || thread.chapter === null || thread.chapterStart === null || thread.chapterEnd === null) return null;
  return { title: thread.chapter, unitStart: thread.chapterStart, unitEnd: thread.chapterEnd };
}

/** The chapter the summary row offers: the open thread's, else the one
 * picked in the scope menu, else none. */
export function summaryBinding(thread: ChatThread | null | undefined, picked: DocumentSection | null): ChapterBinding | null {
  return threadBinding(thread) ?? (picked ? sectionBinding(picked) : null);
}

/** What the panel shows while a summary runs, and what the command stores. */
export function summaryQuestion(title: string): string {
  return "Summarise “" + title + "”";
}

/** Which of the running request's own parts the message list still draws,
 * given how many messages the thread held when the request was sent
 * (`baseline`) and how many it holds now. A stored question replaces the
 * pending bubble and a stored answer the live one, so a refetch of the
 * thread while an answer streams or settles never shows either twice. */
export function runningParts(baseline: number, storedCount: number): { question: boolean; answer: boolean } {
  const added = storedCount - baseline;
  return { question: added < 1, answer: added < 2 };
}

/** "p. 4" or "pp. 4–6". */
export function formatPageRange(pageStart: number, pageEnd: number): string {
  return pageStart === pageEnd ? "p. " + pageStart : "pp. " + pageStart + "–" + pageEnd;
}

const DAY_MS = 86_400_000;

function localMidnight(ms: number): number {
  const day = new Date(ms);
  day.setHours(0, 0, 0, 0);
  return day.getTime();
}

// A formatter is slow to make (toLocaleDateString makes one per call) and
// the thread list dates every row it shows: made once, on first use.
let thisYearsDates: Intl.DateTimeFormat | null = null;
let otherYearsDates: Intl.DateTimeFormat | null = null;

function dateFormat(sameYear: boolean): Intl.DateTimeFormat {
  if (sameYear) return (thisYearsDates ??= new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short" }));
  return (otherYearsDates ??= new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short", year: "numeric" }));
}

/** "Today", "Yesterday", else the local date ("3 Mar", with the year when
 * it is not this year's). Days are counted between local midnights, rounded,
 * so a daylight-saving change does not shift them. */
export function relativeDay(modifiedAt: number, now: number = Date.now()): string {
  const days = Math.round((localMidnight(now) - localMidnight(modifiedAt)) / DAY_MS);
  if (days <= 0) return "Today";
  if (days === 1) return "Yesterday";
  const date = new Date(modifiedAt);
  const sameYear = date.getFullYear() === new Date(now).getFullYear();
  return dateFormat(sameYear).format(date);
}
