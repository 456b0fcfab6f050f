// What the command palette shows for the typed text: below two non-blank
// characters it filters its own items; from two on it searches cards and
// shows every item unfiltered.

export const CARD_SEARCH_MIN_CHARS = 2;

/** True once the text holds at least two characters that are not white space. */
export function searchesCards(text: string): boolean {
  let count = 0;
  for (const char of text) {
    if (!/\s/u.test(char) && ++count >= CARD_SEARCH_MIN_CHARS) return true;
  }
  return false;
}

export type CardSearchStatus = "idle" | "searching" | "failed" | "done";

/** The text shown when no item is left in the list. */
export function paletteEmptyText(text: string, status: CardSearchStatus): string {
  if (!searchesCards(text)) return "No matching commands";
  if (status === "searching") return "Searching cards…";
  if (status === "failed") return "Card search unavailable";
  return "No matching cards or commands";
}
