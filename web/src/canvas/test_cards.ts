// Card records for the canvas's tests: every field filled with a plain
// default, the ones a case cares about given.
import type { Card } from "../ipc/records";

export function card(id: string, fields: Partial<Card> = {}): Card {
  return {
    id,
    notebookId: "nb",
    documentId: null,
    anchor: null,
    excerptText: null,
    excerptImage: null,
    noteMd: null,
    displayTitle: id,
    color: "blue",
    parentCardId: null,
    sortOrder: 1,
    collapsed: false,
    createdAt: 0,
    modifiedAt: 0,
    posX: null,
    posY: null,
    isGroup: false,
    frameW: null,
    frameH: null,
    inInbox: false,
    ...fields,
  };
}

/** A child of `parent` at sort order `sortOrder`. */
export function child(id: string, parent: string, sortOrder: number, fields: Partial<Card> = {}): Card {
  return card(id, { parentCardId: parent, sortOrder, ...fields });
}
