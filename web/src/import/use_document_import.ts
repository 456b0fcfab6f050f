// The two ways into the library as React hooks: the native open dialog
// (`useDocumentImport`) and files dropped on the window (`useDocumentDrop`).
//
// Each hook instance owns its own exclusive-operation guard under the name
// "import": a second import in the same hook while one runs does nothing.
// The guard is held from the dialog's opening (or the drop) until the
// backend's answer is in; the background enrichment runs after it.
import { useCallback, useEffect, useRef, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { couldNot, notifyOperationFailed, onFileDrop, openDialog, queryKeys, type Document } from "../ipc";
import { createExclusiveOperation, type ExclusiveOperation } from "../lib/exclusive_operation";
import { importPaths, type Refresh } from "./import_paths";
import { toast } from "sonner";

export const IMPORT_OPERATION = "import";

/** The open dialog's options: several files, PDF and EPUB only. */
function documentDialogOptions() {
  return { multiple: true, filters: [{ name: "Documents", extensions: ["pdf", "epub"] }] };
}

/** Invalidates every cached document list (and the notebooks, whose cover
 * stacks show the documents' covers). */
export function useRefreshDocuments(): Refresh {
  const queryClient = useQueryClient();
  return useCallback(
    () =>
      Promise.all([
        queryClient.invalidateQueries({ queryKey: queryKeys.documents() }),
        queryClient.invalidateQueries({ queryKey: queryKeys.notebookDocuments() }),
        queryClient.invalidateQueries({ queryKey: queryKeys.notebooks() }),
      ]),
    [queryClient],
  );
}

type OnImported = (documents: Document[]) => void;

/** One guard per hook instance, with `isImporting` mirroring it. */
function useImportGuard(): { guard: ExclusiveOperation; isImporting: boolean } {
  const [running, setRunning] = useState<string | null>(null);
  const guardRef = useRef<ExclusiveOperation | null>(null);
  guardRef.current ??= createExclusiveOperation(setRunning);
  return { guard: guardRef.current, isImporting: running !== null };
}

/** Imports `paths` inside `guard`. A failure shows "Import failed: " with a
 * Retry that runs the same paths again through the same guard (answering the
 * retry's documents to `onRetried`), and answers an empty list. */
function guardedImport(
  guard: ExclusiveOperation,
  paths: readonly string[],
  refresh: Refresh,
  onRetried: OnImported,
): Promise<Document[]> {
  return guard.run(IMPORT_OPERATION, () => importReportingFailure(guard, paths, refresh, onRetried)).then((d) => d ?? []);
}

async function importReportingFailure(
  guard: ExclusiveOperation,
  paths: readonly string[],
  refresh: Refresh,
  onRetried: OnImported,
): Promise<Document[]> {
  try {
    return await importPaths(paths, refresh);
  } catch (error) {
    notifyOperationFailed(IMPORT_OPERATION, error, () => {
      void guardedImport(guard, paths, refresh, onRetried).then((documents) => onRetried(documents));
    });
    return [];
  }
}

export interface DocumentImport {
  /** Opens the dialog and imports the chosen files; answers the new
   * documents, or an empty list (cancelled, failed, or already busy). */
  pickAndImport: () => Promise<Document[]>;
  isImporting: boolean;
}

/** The import button's hook. `onRetried` receives the new documents of an
 * import repeated from a failure notice's Retry. */
export function useDocumentImport(onRetried: OnImported = () => {}): DocumentImport {
  const { guard, isImporting } = useImportGuard();
  const refresh = useRefreshDocuments();
  const onRetriedRef = useRef(onRetried);
  onRetriedRef.current = onRetried;

  const pickAndImport = useCallback(async (): Promise<Document[]> => {
    const retried: OnImported = (documents) => onRetriedRef.current(documents);
    const documents = await guard.run(IMPORT_OPERATION, async () => {
      let paths: string[] | null;
      try {
        paths = await openDialog(documentDialogOptions());
      } catch (error) {
        toast.error(couldNot("open the document picker", error));
        return [];
      }
      if (paths === null || paths.length === 0) return [];
      return importReportingFailure(guard, paths, refresh, retried);
    });
    return documents ?? [];
  }, [guard, refresh]);

  return { pickAndImport, isImporting };
}

export interface DocumentDrop {
  isDragOver: boolean;
  isImporting: boolean;
}

/** Listens to files dragged over and dropped on the window from mount to
 * unmount, importing each drop unless `disabled`; `onImported` receives the
 * new documents of each drop (and of its Retry). */
export function useDocumentDrop(onImported: OnImported, disabled = false): DocumentDrop {
  const { guard, isImporting } = useImportGuard();
  const refresh = useRefreshDocuments();
  const [isDragOver, setDragOver] = useState(false);
  const latest = useRef({ onImported, disabled, refresh });
  latest.current = { onImported, disabled, refresh };

  useEffect(() => {
    return onFileDrop((event) => {
      switch (event.type) {
        case "enter":
          setDragOver(true);
          return;
        case "leave":
          setDragOver(false);
          return;
        case "over":
          return;
        case "drop": {
          setDragOver(false);
          const { disabled: off, refresh: refreshNow } = latest.current;
          if (off) return;
          const handOver: OnImported = (documents) => latest.current.onImported(documents);
          void guardedImport(guard, event.paths, refreshNow, handOver).then(handOver);
        }
      }
    });
  }, [guard]);

  return { isDragOver, isImporting };
}
