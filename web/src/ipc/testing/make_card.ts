// A card record for tests: every field present, overridable.
import type { Card } from "../records";

export function makeCard(id: string, fields: Partial<Card> = {}): Card {
  return {
    id,
    notebookId: "n1",
    documentId: null,
    anchor: null,
    excerptText: null,
    excerptImage: null,
    noteMd: null,
    displayTitle: null,
    color: "yellow",
    parentCardId: null,
    sortOrder: 0,
    collapsed: false,
    createdAt: 1,
    modifiedAt: 1,
    posX: null,
    posY: null,
    isGroup: false,
    frameW: null,
    frameH: null,
    inInbox: false,
    ...fields,
  };
}
