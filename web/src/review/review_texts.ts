// The review screen's derived texts: the prompt drawn from an excerpt, the
// source line, the deck's name in the session header and the week ahead.
// Pure functions of the records they read, tested by tables.
import type { Card, Document, Notebook, TagDeck } from "../ipc";
import { anchorLabel, anchorPage, clipText, parseAnchor } from "../cards";
import type { Deck } from "./review_data";

const PROMPT_WORDS = 14;
const SENTENCE_END = new Set([".", "!", "?", "…"]);

/** The prompt shown for a card with neither title nor note: the excerpt's
 * first sentence when it is short enough and at least four words, else its
 * first fourteen words; null for an empty excerpt. */
export function promptFromExcerpt(excerpt: string | null | undefined): string | null {
  const text = (excerpt ?? "").replace(/\s+/g, " ").trim();
  if (text === "") return null;
  const words = text.split(" ");
  const head = words.slice(0, PROMPT_WORDS).join(" ");
  for (let i = 0; i < head.length; i++) {
    if (!SENTENCE_END.has(head.charAt(i)) || (i + 1 < head.length && head[i + 1] !== " ")) continue;
    const sentence = head.slice(0, i + 1);
    if (sentence.split(" ").length >= 4) return sentence === text ? sentence : sentence + " …";
    break;
  }
  return words.length > PROMPT_WORDS ? head + " …" : text;
}

/** "Title · p. 12", "Title · Chapter 3", "Title", or null without a known
 * document with a title. */
export function sourceLine(card: Card, documents: readonly Document[] | undefined): string | null {
  if (card.documentId === null) return null;
  const document = documents?.find((d) => d.id === card.documentId);
  if (!document || document.title.trim() === "") return null;
  const title = clipText(document.title, 64);
  const anchor = parseAnchor(card);
  const page = anchorPage(anchor);
  if (page !== null) return `${title} · p. ${page}`;
  const label = anchorLabel(anchor);
  return label !== null ? `${title} · ${label}` : title;
}

/** The session header's name of a deck. */
export function deckName(deck: Deck, notebooks: readonly Notebook[] | undefined, tagDecks: readonly TagDeck[] | undefined): string {
  if (deck.tagId !== null) return "#" + (tagDecks?.find((t) => t.tagId === deck.tagId)?.name ?? "tag");
  if (deck.notebookId !== null) return notebooks?.find((n) => n.id === deck.notebookId)?.title ?? "Notebook";
  return "All notebooks";
}

export interface WeekDay {
  label: string;
  count: number;
  ratio: number;
  /** Bar height in pixels. */
  height: number;
}

const WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];

/** The seven bars of the week ahead, from today's local date. */
export function weekAhead(forecast: readonly number[], today: Date): WeekDay[] {
  const counts = Array.from({ length: 7 }, (_, k) => forecast[k] ?? 0);
  const peak = Math.max(...counts);
  return counts.map((count, k) => {
    const date = new Date(today.getFullYear(), today.getMonth(), today.getDate() + k);
    const ratio = peak > 0 ? count / peak : 0;
    return { label: k === 0 ? "Today" : (WEEKDAYS[date.getDay()] ?? ""), count, ratio, height: 6 + 46 * ratio };
  });
}

/** "3 due tomorrow · 12 over the next 7 days", or the empty week's line. */
export function weekSummary(forecast: readonly number[]): string {
  const counts = Array.from({ length: 7 }, (_, k) => forecast[k] ?? 0);
  const total = counts.reduce((a, b) => a + b, 0);
  if (total === 0) return "Nothing scheduled this week";
  return `${counts[1]} due tomorrow · ${total} over the next 7 days`;
}
