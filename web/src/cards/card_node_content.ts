// What a card node shows at each density and how many lines each text may
// take: a pure function of the card and its density, so the rules can be
// read and tested apart from the drawing.
import type { CanvasDensity, Card } from "../ipc/records";
import { markdownPreview } from "./markdown";
import { previewText } from "./preview_text";

export interface CardNodeContent {
  /** The image file path, when it is shown. */
  imagePath: string | null;
  /** Image height limit in pixels. */
  imageMaxHeight: number;
  /** The semibold first line: the title, or the note in its place. */
  heading: { text: string; lines: number } | null;
  /** The note under a title, muted. */
  note: { text: string; lines: number } | null;
  /** The excerpt in the serif face. */
  excerpt: { text: string; lines: number; muted: boolean } | null;
  /** "Untitled card" in faint italics. */
  untitled: boolean;
  /** The source line and the tag chips (never in compact). */
  sourceTitle: string | null;
  tagNames: readonly string[];
}

// Lines of the third (note under a title) and fourth (excerpt alone) texts in
// standard and study: [with a title or note above, without].
const BODY_LINES: Record<"standard" | "study", { image: [number, number]; plain: [number, number] }> = {
  study: { image: [2, 4], plain: [4, 6] },
  standard: { image: [1, 3], plain: [2, 4] },
};

const clampLines = (lines: number) => Math.min(6, Math.max(1, lines));

export function cardNodeContent(
  card: Pick<Card, "displayTitle" | "noteMd" | "excerptText" | "excerptImage">,
  density: CanvasDensity,
  imagesDir: string | null,
  sourceTitle: string | null,
  tagNames: readonly string[],
): CardNodeContent {
  const compact = density === "compact";
  const title = card.displayTitle?.trim() ?? "";
  const note = markdownPreview(card.noteMd);
  const excerpt = previewText(card.excerptText?.trim() ?? "");
  const imagePath = !compact && card.excerptImage && imagesDir ? imagesDir + "/" + card.excerptImage : null;
  const source = !compact && sourceTitle ? sourceTitle : null;
  const sourceCost = source ? 1 : 0;

  let heading: CardNodeContent["heading"] = null;
  if (title) heading = { text: title, lines: 2 };
  else if (note) {
    const lines = density === "study" ? (imagePath ? 3 : 4) - sourceCost : 2;
    heading = { text: note, lines: clampLines(lines) };
  }

  const above = Boolean(title || note);
  let noteLine: CardNodeContent["note"] = null;
  let excerptLine: CardNodeContent["excerpt"] = null;
  if (compact) {
    if (!above && excerpt) excerptLine = { text: excerpt, lines: 2, muted: false };
  } else {
    const table = BODY_LINES[density][imagePath ? "image" : "plain"];
    if (title && note) noteLine = { text: note, lines: clampLines(table[0] - sourceCost) };
    if (excerpt) excerptLine = { text: excerpt, lines: clampLines((above ? table[0] : table[1]) - sourceCost), muted: above };
  }

  return {
    imagePath,
    imageMaxHeight: density === "study" ? 64 : 48,
    heading,
    note: noteLine,
    excerpt: excerptLine,
    untitled: !title && !note && !excerpt && !card.excerptImage,
    sourceTitle: source,
    tagNames: compact ? [] : tagNames,
  };
}
