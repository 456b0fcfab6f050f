// The card module's writes, bound to one notebook: each is a command through
// the invalidation table of ipc/writes.ts, so the cached reads it makes stale
// are read again; moves, positions and frame sizes change the cached card
// list at once and are put back when the command fails.
//
// Reads are the cached queries of ipc/queries.ts (`queries.cards`,
// `queries.cardLinks`, `queries.tags`, `queries.reviewState`).
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useMemo } from "react";
import type { ArgsOf } from "../ipc/commands";
import { excerptArgs } from "../ipc/commands";
import type { CardPlacementInput } from "../ipc/records";
import { batchWrites, moveCard, writeCommand } from "../ipc/writes";

/** A new excerpt or plain card. The anchor may be given as the reader's
 * object; it is sent as its JSON text. */
export type NewExcerpt = Omit<ArgsOf<"create_excerpt">, "notebookId" | "anchor"> & {
  anchor?: string | object | null;
};

export type CardPatch = ArgsOf<"update_card">;

export function cardWrites(client: QueryClient, notebookId: string) {
  const scope = { notebookId };
  return {
    /** Runs several of these writes with the card list read again once, at
     * the end (see batchWrites). */
    batch: <T>(run: () => Promise<T>) => batchWrites(client, run),
    /** `create_excerpt`: the text cleaned as excerpts are (line breaks and
     * hyphenation), empty optional texts left out. */
    createExcerpt: (fields: NewExcerpt) => {
      const anchor = fields.anchor == null || typeof fields.anchor === "string" ? fields.anchor : JSON.stringify(fields.anchor);
      return writeCommand(client, "create_excerpt", excerptArgs({ ...fields, anchor, notebookId }), scope);
    },
    createGroup: (title: string, x: number, y: number, members: CardPlacementInput[]) =>
      writeCommand(client, "create_card_group", { notebookId, title, x, y, members }, scope),
    setGroupActive: (id: string, active: boolean, members: CardPlacementInput[]) =>
      writeCommand(client, "set_card_group_active", { id, active, members }, scope),
    setPlacements: (members: CardPlacementInput[]) => writeCommand(client, "set_card_placements", { notebookId, members }, scope),
    /** `update_card` with the patch as given: absent or null fields stay. */
    updateCard: (patch: CardPatch) => writeCommand(client, "update_card", patch, scope),
    reparentCard: (args: ArgsOf<"reparent_card">, onOptimistic?: () => void) =>
      moveCard(client, { kind: "reparent", notebookId, ...args, parentCardId: args.parentCardId ?? null }, onOptimistic),
    setCardPosition: (id: string, x: number | null, y: number | null, onOptimistic?: () => void) =>
      moveCard(client, { kind: "position", notebookId, id, x, y }, onOptimistic),
    setFrameSize: (id: string, w: number | null, h: number | null) => moveCard(client, { kind: "frame", notebookId, id, w, h }),
    tidy: (rootCardId: string | null) => writeCommand(client, "tidy_notebook_map", { notebookId, rootCardId }, scope),
    setCollapsed: (id: string, collapsed: boolean) => writeCommand(client, "set_card_collapsed", { id, collapsed }, scope),
    addLink: (fromCardId: string, toCardId: string, label: string | null) =>
      writeCommand(client, "add_card_link", { fromCardId, toCardId, label }, scope),
    removeLink: (fromCardId: string, toCardId: string) => writeCommand(client, "remove_card_link", { fromCardId, toCardId }, scope),
    deleteCard: (id: string) => writeCommand(client, "delete_card", { id }, scope),
    restoreCard: (id: string, childIds: string[]) => writeCommand(client, "restore_card", { id, childIds }, scope),
    /** The backend trims and lower-cases the name. */
    tagCard: (cardId: string, name: string) => writeCommand(client, "tag_card", { cardId, name }, scope),
    untagCard: (cardId: string, tagId: string) => writeCommand(client, "untag_card", { cardId, tagId }, scope),
    setReviewSuspended: (cardId: string, suspended: boolean) =>
      writeCommand(client, "set_review_suspended", { cardId, suspended }, scope),
  };
}

export type CardWrites = ReturnType<typeof cardWrites>;

/** The writes of one notebook, over the page's query client. */
export function useCardWrites(notebookId: string): CardWrites {
  const client = useQueryClient();
  return useMemo(() => cardWrites(client, notebookId), [client, notebookId]);
}
