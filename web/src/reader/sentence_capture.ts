// Marking the sentence being read aloud as an excerpt card with the digit
// keys: which key presses count, and the card itself, made the way every
// capture of the readers is made.
import { notifyCouldNot } from "../ipc";
import { isInteractiveTarget } from "../lib/keys";
import { POPOVER_PART_ATTRIBUTE } from "../translation/TranslationPanel";
import { captureExcerpt, type CaptureTarget, type ExcerptContent } from "./capture";
import { MARKER_COLORS } from "../cards/markers";

/** Where keys belong to what is open rather than to the book. */
const PANELS = `[role="dialog"], [role="menu"], [role="tabpanel"], aside, [${POPOVER_PART_ATTRIBUTE}]`;

interface KeyLike {
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  target: EventTarget | null;
}

/** The marker index 0-4 of a digit 1-5 typed without Ctrl, Alt or Meta on
 * the book (never in a text field, a control or a panel); else null. */
export function sentenceMarkOfKey(event: KeyLike): number | null {
  const digit = /^Digit([1-5])$/.exec(event.code)?.[1];
  if (!digit || event.ctrlKey || event.altKey || event.metaKey || isInteractiveTarget(event.target)) return null;
  const element = event.target as { closest?: (selector: string) => unknown } | null;
  if (typeof element?.closest === "function" && element.closest(PANELS) !== null) return null;
  return Number(digit) - 1;
}

/** Makes a card of the spoken sentence in the marker colour at `index`;
 * `content` null (the sentence is not shown) fails with `missing`. */
export async function captureSpokenSentence(target: CaptureTarget, content: ExcerptContent | null, index: number, missing: string): Promise<void> {
  const color = MARKER_COLORS[index];
  if (!color) return;
  if (!content) {
    notifyCouldNot("create card", missing);
    return;
  }
  await captureExcerpt(target, content, { color }, "create card");
}
