// Attaching and detaching the notebook's documents, with the notices of the
// source switcher, and adding freshly imported documents at once.
import { useQueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { clipText, nextSelection } from "../cards";
import { couldNot, writeCommand } from "../ipc";
import type { Document } from "../ipc/records";
import { excerptCount } from "./SourceSwitcher";

export function useWorkspaceSources(notebookId: string, documents: Document[], activeId: string | null, makeActive: (id: string | null) => void) {
  const client = useQueryClient();
  const attach = (documentId: string) => writeCommand(client, "attach_document_to_notebook", { notebookId, documentId });

  return {
    attach: async (document: Document, failure = "add document") => {
      try {
        await attach(document.id);
        makeActive(document.id);
        return true;
      } catch (error) {
        toast.error(couldNot(failure, error));
        return false;
      }
    },
    attachImported: async (imported: Document[]) => {
      try {
        for (const document of imported) await attach(document.id);
        if (imported[0]) makeActive(imported[0].id);
      } catch (error) {
        toast.error(couldNot("add imported document", error));
      }
    },
    detach: async (document: Document) => {
      try {
        await writeCommand(client, "detach_document_from_notebook", { notebookId, documentId: document.id });
      } catch (error) {
        toast.error(couldNot("remove the source", error));
        return;
      }
      if (activeId === document.id) makeActive(nextSelection(documents, document.id, activeId));
      const stayed = document.cardCount > 0 ? excerptCount(document.cardCount) + " stayed — add the source back to jump to them again" : undefined;
      toast("“" + clipText(document.title) + "” removed from this notebook", {
        description: stayed,
        action: {
          label: "Undo",
          onClick: () => void attach(document.id).catch((error) => toast.error(couldNot("restore the source", error))),
        },
      });
    },
  };
}
