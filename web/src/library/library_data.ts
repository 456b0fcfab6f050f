// The library screen's reads and writes: the two cached lists, and each
// change the screen makes, paired with the lists it makes stale.
import { useMemo } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { commands, queries, queryKeys, writeCommand } from "../ipc";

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
    const documentListsChanged = () =>
      Promise.all([
        queryClient.invalidateQueries({ queryKey: queryKeys.documents() }),
        queryClient.invalidateQueries({ queryKey: queryKeys.notebookDocuments() }),
      ]);
    return {
      createNotebook: (title: string) => writeCommand(queryClient, "create_notebook", { title }),
      renameNotebook: (id: string, title: string) => writeCommand(queryClient, "rename_notebook", { id, title }),
      deleteNotebook: (id: string) => writeCommand(queryClient, "delete_notebook", { id }),
      removeDocument: (id: string) => writeCommand(queryClient, "remove_document", { id }),
      updateDocumentMeta: async (change: MetaChange) => {
        await commands.update_document_meta(change);
        await documentListsChanged();
      },
      /** Also reloads the document itself (its key lies under the lists'). */
      resetReadingProgress: async (id: string) => {
        await commands.reset_reading_progress({ id });
        await documentListsChanged();
      },
    };
  }, [queryClient]);
}

export type LibraryWrites = ReturnType<typeof useLibraryWrites>;
