// What closing the inline title editor does to the card, decided apart from
// the canvas that carries it out.
//
// A card the canvas has just created for this edit (a "pending" card) that
// is left empty and closed with no further intent is thrown away without a
// history step: nothing was ever there. Any other card stays, whatever its
// title: an existing card with a blank title closed with Escape must not
// vanish, since that deletion would have no undo step.
import type { Card } from "../ipc/records";
import type { CommitIntent } from "./CardNode";

export type InlineCommitPlan =
  | { kind: "discard" }
  | {
      kind: "keep";
      /** The title to save with `update_card`, or null when it is unchanged. */
      saveTitle: string | null;
      /** Record the card's creation as one undoable step. */
      recordCreation: boolean;
      intent: CommitIntent;
    };

const collapse = (text: string) => text.split(/\s+/u).filter(Boolean).join(" ");

export function hasContent(card: Pick<Card, "noteMd" | "excerptText" | "excerptImage" | "anchor">): boolean {
  return Boolean(card.noteMd || card.excerptText || card.excerptImage || card.anchor);
}

export function inlineCommitPlan(card: Card, typedTitle: string, intent: CommitIntent, pending: boolean): InlineCommitPlan {
  const title = collapse(typedTitle);
  if (pending && intent === "none" && title === "" && !hasContent(card)) return { kind: "discard" };
  const changed = title !== collapse(card.displayTitle ?? "");
  return { kind: "keep", saveTitle: changed ? typedTitle : null, recordCreation: pending, intent };
}
