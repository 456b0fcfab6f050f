// The steps that read a long section file (unpacking it, moving its
// pictures aside, the engine's parse and rewrite, sanitising, parsing it
// again) each go through the whole text, and they follow one another
// without a wait: for a section of 10,000 pictures they held the page for
// most of a second in one task. Before each step on a long text the page
// has its turn (input, timers, a frame due), so the longest task is the
// longest step rather than their sum. Short sections go straight on.
import { nextTask } from "../../lib/task_slices";

/** Texts at least this long (characters) are given a task per step. */
export const LONG_SECTION_TEXT = 256 * 1024;

/** Resolves at once for a short `text`, in a later task for a long one. */
export function turnBeforeStep(text: string): Promise<void> {
  return text.length >= LONG_SECTION_TEXT ? nextTask() : Promise.resolve();
}
