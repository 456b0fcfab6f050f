// The library screen's reads and writes: the two cached lists, and each
// change the screen makes, paired with the lists it makes stale.
import { useMemo } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { queries, writeCommand } from "../ipc";

export function useLibraryLists() {
  const documents = useQuery(queries.documents());
  const notebooks = useQuery(queries.notebooks());
  return { documents, notebooks };
}

export interface MetaChange {
  id: string;
  /** Left undefined: not sent, so the stored value stays. */
  title?: string;
  authors?: string;
}

export function useLibraryWrites() {
  const queryClient = useQueryClient();
  return useMemo(() => {
    return {
      createNotebook: (title: string) => writeCommand(queryClient, "create_notebook", { title }),
      renameNotebook: (id: string, title: string) => writeCommand(queryClient, "rename_notebook", { id, title }),
      deleteNotebook: (id: string) => writeCommand(queryClient, "delete_notebook", { id }),
      removeDocument: (id: string) => writeCommand(queryClient, "remove_document", { id }),
      updateDocumentMeta: (change: MetaChange) => writeCommand(queryClient, "update_document_meta", change),
      /** Also reloads the document itself (its key lies under the lists'). */
      resetReadingProgress: (id: string) => writeCommand(queryClient, "reset_reading_progress", { id }),
    };
  }, [queryClient]);
}

export type LibraryWrites = ReturnType<typeof useLibraryWrites>;
