// Turning what the user marked in a book into an excerpt card, the same way
// in both readers: remember the colour, send `create_excerpt`, start the
// workspace's fly-in, and select the new card and open its editor when the
// user asked for it.
import type { QueryClient } from "@tanstack/react-query";
import { notifyCouldNot, writeCommand } from "../ipc";
import { excerptArgs } from "../ipc/commands";
import type { Card } from "../ipc/records";
import type { ScreenPoint } from "../lib/screen_point";
import type { ExcerptAnchor } from "./anchors";
import type { MarkerColor } from "../cards/markers";
import { rememberCapture } from "./markers";

export interface CaptureChoice {
  color: MarkerColor;
  openEditor?: boolean;
  noteMd?: string;
}

export interface CaptureTarget {
  queryClient: QueryClient;
  notebookId: string;
  documentId: string;
  onExcerptCreated: (point: ScreenPoint, color: string) => void;
  onSelectCard: (cardId: string | null) => void;
  /** Opens the reader's card editor on `card` at `point`. */
  onOpenEditor: (card: Card, point: ScreenPoint) => void;
}

export interface ExcerptContent {
  anchor: ExcerptAnchor;
  excerptText: string | null;
  excerptImage?: string | null;
  point: ScreenPoint;
}

/** Sends the excerpt without waiting to start the fly-in; a failure shows
 * "Could not " + `action` + ": " and the error. Answers the new card's id,
 * or null when it failed. */
export async function captureExcerpt(
  target: CaptureTarget,
  content: ExcerptContent,
  choice: CaptureChoice,
  action = "create excerpt",
): Promise<string | null> {
  rememberCapture(choice.color);
  // The page's line breaks and hyphenation are cleaned here: the backend
  // stores the text as it receives it.
  const created = writeCommand(
    target.queryClient,
    "create_excerpt",
    excerptArgs({
      notebookId: target.notebookId,
      documentId: target.documentId,
      anchor: JSON.stringify(content.anchor),
      excerptText: content.excerptText,
      excerptImage: content.excerptImage ?? null,
      color: choice.color,
      noteMd: choice.noteMd ?? null,
    }),
  );
  target.onExcerptCreated(content.point, choice.color);
  try {
    const card = await created;
    if (choice.openEditor) {
      target.onSelectCard(card.id);
      target.onOpenEditor(card, content.point);
    }
    return card.id;
  } catch (error) {
    notifyCouldNot(action, error);
    return null;
  }
}
