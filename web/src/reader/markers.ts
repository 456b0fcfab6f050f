// The two page-wide capture preferences: the colour used last (every popover
// starts with it) and whether the first capture has been made (the popover's
// hint shows until then). The five colours themselves are the cards'.
import { isMarkerColor, MARKER_COLORS, type MarkerColor } from "../cards/markers";
import { readStoredText as read, writeStoredText as write } from "../lib/stored_text";
import { STORAGE_KEYS } from "../lib/storage_keys";

/** Colours of highlights inside a book's own pages, which do not see the
 * page's theme variables. */
export const BOOK_HIGHLIGHTS: Record<MarkerColor, string> = {
  yellow: "#F9E27D",
  coral: "#F6A28E",
  blue: "#9CC7E8",
  green: "#A8D8A0",
  purple: "#C9B3E3",
};

export function defaultMarker(): MarkerColor {
  const stored = read(STORAGE_KEYS.defaultMarker);
  return isMarkerColor(stored) ? stored : "yellow";
}

export function excerptHintSeen(): boolean {
  return read(STORAGE_KEYS.excerptHintSeen) === "1";
}

/** What every capture remembers: its colour, and that the hint was seen. */
export function rememberCapture(color: MarkerColor): void {
  write(STORAGE_KEYS.defaultMarker, color);
  write(STORAGE_KEYS.excerptHintSeen, "1");
}

/** The marker of a digit key 1–5, else null. */
export function markerOfDigit(key: string): MarkerColor | null {
  const index = Number(key) - 1;
  return /^[1-5]$/.test(key) ? MARKER_COLORS[index]! : null;
}
