// How a card is named and how its texts are read: the card title rule, the
// anchor reader, shortened titles and the selection that follows a removal.
import type { Card } from "../ipc/records";
import { markdownPreview } from "./markdown";
import { previewText } from "./preview_text";

/** The longest card title, in characters (the backend's own limit). */
export const TITLE_MAX_LENGTH = 160;

/** The name of a card wherever it is listed, in a menu, a frame header or a
 * message: its title, else its note as plain text, else its excerpt, else
 * "Group" for a group, else "Untitled card". */
export function cardTitle(card: Pick<Card, "displayTitle" | "noteMd" | "excerptText" | "isGroup"> | null | undefined): string {
  if (!card) return "Untitled card";
  return (
    card.displayTitle?.trim() ||
    markdownPreview(card.noteMd) ||
    previewText(card.excerptText?.trim() ?? "") ||
    (card.isGroup ? "Group" : "") ||
    "Untitled card"
  );
}

/** The reader's anchor of an excerpt, as the readers write it: "pdf" anchors
 * name a page, "epub" anchors a CFI and usually a chapter label. Fields are
 * as parsed; the helpers below check them before use. */
export interface ExcerptAnchor {
  kind?: unknown;
  page?: unknown;
  label?: unknown;
  cfi?: unknown;
  [field: string]: unknown;
}

/** The parsed anchor, or null when the card has none or it is not a JSON
 * object (a malformed anchor counts as no anchor). */
export function parseAnchor(card: Pick<Card, "anchor"> | null | undefined): ExcerptAnchor | null {
  const text = card?.anchor;
  if (!text) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as ExcerptAnchor) : null;
  } catch {
    return null;
  }
}

/** The page of a PDF anchor, or null for any other anchor. */
export function anchorPage(anchor: ExcerptAnchor | null): number | null {
  return anchor?.kind === "pdf" && typeof anchor.page === "number" && Number.isFinite(anchor.page) ? anchor.page : null;
}

/** The chapter label of an EPUB anchor, or null. */
export function anchorLabel(anchor: ExcerptAnchor | null): string | null {
  return anchor?.kind === "epub" && typeof anchor.label === "string" && anchor.label.trim() !== "" ? anchor.label : null;
}

/** The text trimmed, cut to at most `limit` characters with "…" appended when
 * longer: cut back to the last space when that space lies beyond 60 % of the
 * limit, so words stay whole where that costs little. */
export function clipText(text: string, limit = 42): string {
  const trimmed = text.trim();
  const chars = Array.from(trimmed);
  if (chars.length <= limit) return trimmed;
  let cut = chars.slice(0, limit).join("");
  const space = cut.lastIndexOf(" ");
  if (space >= 0 && Array.from(cut.slice(0, space)).length > 0.6 * limit) cut = cut.slice(0, space);
  return cut.trimEnd() + "…";
}

/** What stays selected after the item `removedId` goes: the current id when
 * it is another item; else the item that takes the removed one's place, the
 * last one when the removed was last, or null when none is left. */
export function nextSelection<T extends { id: string }>(items: readonly T[], removedId: string, currentId: string | null): string | null {
  if (currentId !== removedId) return currentId;
  const index = items.findIndex((item) => item.id === removedId);
  const rest = items.filter((item) => item.id !== removedId);
  if (index < 0 || rest.length === 0) return null;
  return rest[Math.min(index, rest.length - 1)]!.id;
}
