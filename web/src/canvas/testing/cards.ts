// Card records for the canvas's tests: titled by their id, first among
// their siblings unless told otherwise.
import { makeCard } from "../../ipc/testing/make_card";
import type { Card } from "../../ipc/records";

export function card(id: string, fields: Partial<Card> = {}): Card {
  return makeCard(id, { displayTitle: id, sortOrder: 1, color: "blue", notebookId: "nb", ...fields });
}

/** A child of `parent` at sort order `sortOrder`. */
export function child(id: string, parent: string, sortOrder: number, fields: Partial<Card> = {}): Card {
  return card(id, { parentCardId: parent, sortOrder, ...fields });
}
