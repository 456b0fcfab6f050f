// Opening a card's source and a cited passage in the reader: the card's own
// document, another of the notebook's documents, or one no longer on its
// shelf. The readers register their jumps here.
import { useCallback, useRef } from "react";
import { toast } from "sonner";
import { clipText } from "../cards";
import type { Card, Citation, Document } from "../ipc/records";
import { createReaderJump } from "./reader_jump";

export interface SourceJumpInputs {
  /** The notebook's documents, the library's and the active one. */
  documents: Document[];
  library: Document[] | undefined;
  activeId: string | null;
  makeActive: (id: string) => void;
  selectCard: (id: string) => void;
  /** Attaches a library document again (and makes it active); false when it failed. */
  attach: (document: Document, failure: string) => Promise<boolean>;
}

export function useSourceJumps({ documents, library, activeId, makeActive, selectCard, attach }: SourceJumpInputs) {
  // A jump into another document is not delayed until its reader has
  // mounted: the holder keeps it until that document's reader registers,
  // however long its code and book take to load, and never hands it to the
  // reader that is closing.
  const cardJump = useRef(createReaderJump<Card>()).current;
  const pageJump = useRef(createReaderJump<number>()).current;

  const openSource = (card: Card) => {
    selectCard(card.id);
    const documentId = card.documentId;
    if (documentId === null || documentId === activeId) {
      cardJump.run(documentId, card);
      return;
    }
    if (documents.some((d) => d.id === documentId)) {
      makeActive(documentId);
      cardJump.run(documentId, card);
      return;
    }
    const inLibrary = library?.find((d) => d.id === documentId);
    if (inLibrary) {
      toast("“" + clipText(inLibrary.title) + "” is not on this notebook’s shelf", {
        description: "Add it back to jump to the passage again.",
        action: {
          label: "Add it back",
          onClick: () => void attach(inLibrary, "add the source").then((ok) => ok && cardJump.run(documentId, card)),
        },
      });
    } else {
      toast("This excerpt’s source is no longer in your library", { description: "The excerpt stays, but its passage cannot be opened." });
    }
  };

  const jumpToCitation = (citation: Citation) => {
    if (!documents.some((d) => d.id === citation.documentId)) {
      toast.info("That passage’s source is no longer on this notebook’s shelf");
      return;
    }
    if (citation.documentId !== activeId) makeActive(citation.documentId);
    pageJump.run(citation.documentId, citation.pageStart);
  };

  // Each reader registers its jumps under its own document, so a jump
  // meant for the next document is never run by the one closing.
  const registerJump = useCallback(
    (jump: ((card: Card) => void) | null) => {
      if (activeId !== null) cardJump.register(activeId, jump);
    },
    [cardJump, activeId],
  );
  const registerPageJump = useCallback(
    (jump: ((page: number) => void) | null) => {
      if (activeId !== null) pageJump.register(activeId, jump);
    },
    [pageJump, activeId],
  );

  return { openSource, jumpToCitation, registerJump, registerPageJump };
}
