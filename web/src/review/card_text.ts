// How a card is named and where it came from, as the review screen shows
// it: the card title rule, the anchor reader, the one-line note preview and
// text clipping. Kept small and free of React so lists and tests share it.
import type { Card } from "../ipc";

/** A card's anchor as stored: a PDF page or an e-book location. */
export interface CardAnchor {
  kind?: unknown;
  page?: number | null;
  label?: unknown;
  [key: string]: unknown;
}

/** The parsed anchor, or null when there is none or it is not a JSON object. */
export function parseAnchor(card: Pick<Card, "anchor">): CardAnchor | null {
  if (!card.anchor) return null;
  try {
    const value: unknown = JSON.parse(card.anchor);
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as CardAnchor) : null;
  } catch {
    return null;
  }
}

/** The trimmed text when it fits; otherwise its first `limit` characters,
 * cut back to the last space when that lies beyond 60 % of the limit, with
 * "…" appended. Counts characters, not UTF-16 units. */
export function clipText(text: string, limit = 42): string {
  const trimmed = text.trim();
  const chars = Array.from(trimmed);
  if (chars.length <= limit) return trimmed;
  let head = chars.slice(0, limit).join("");
  const space = head.lastIndexOf(" ");
  if (space > limit * 0.6) head = head.slice(0, space);
  return head.trimEnd() + "…";
}

/** A note's first line of plain text: Markdown marks dropped, runs of
 * whitespace collapsed. */
export function notePreview(note: string | null | undefined): string {
  return (note ?? "")
    .split("\n")
    .map((line) =>
      line
        .replace(/^\s{0,3}(#{1,6}\s+|>\s?|[-*+]\s+|\d+[.)]\s+)/, "")
        .replace(/[*_~`]+/g, "")
        .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
        .replace(/\s+/g, " ")
        .trim(),
    )
    .filter((line) => line !== "" && !/^[-*_]{3,}$/.test(line))
    .join(" ");
}

/** The name a card goes by in lists and headers. */
export function cardTitle(card: Card | null | undefined): string {
  if (!card) return "Untitled card";
  const candidates = [card.displayTitle?.trim() ?? "", notePreview(card.noteMd), card.excerptText?.trim() ?? ""];
  return candidates.find((c) => c !== "") ?? (card.isGroup ? "Group" : "Untitled card");
}

const MARKERS = new Set(["yellow", "coral", "blue", "green", "purple"]);

/** The solid marker colour of a card, as a CSS value. */
export function markerColor(color: string): string {
  return `var(--marker-${MARKERS.has(color) ? color : "yellow"})`;
}
