// Read-aloud sources the readers hand to the controller besides their own
// documents: a selection read as one unit.
import { normalizeExcerptText } from "../lib/excerpt_text";
import type { ReadAloudSource } from "./controller";

export function selectionSource(text: string, locale?: string): ReadAloudSource {
  const normalized = normalizeExcerptText(text);
  return { unitCount: 1, locale, getUnitText: () => Promise.resolve(normalized) };
}
