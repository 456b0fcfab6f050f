// The shared core of both ways into the library (the file picker and a drop
// on the window): keep the PDF and EPUB paths, import them, tell the user
// about duplicates, and start the background enrichment of what came in.
import { toast } from "sonner";
import { commands, type Document } from "../ipc";
import { enrichDocuments, enrichmentTargets } from "./enrichment";

/** Page texts of the import's notices. */
export const IMPORT_TEXTS = {
  unsupported: "Only PDF and EPUB files are supported",
  alreadyInLibrary: (count: number) => count + " already in the library",
} as const;

const IMPORTABLE = /\.(pdf|epub)$/i;

/** A path the import accepts: it ends in ".pdf" or ".epub", in any case. */
export function isImportablePath(path: string): boolean {
  return IMPORTABLE.test(path);
}

/** Brings the cached document lists in line with the backend. */
export type Refresh = () => Promise<unknown>;

/** Imports `paths`, answering the newly added documents (never the
 * duplicates). Paths that are neither PDF nor EPUB are dropped first; when
 * none is left an error notice says so and the backend is not called. A
 * failed import rejects with the backend's text, once the lists are read
 * again; the caller reports it. The
 * background enrichment is started, not awaited. */
export async function importPaths(paths: readonly string[], refresh: Refresh): Promise<Document[]> {
  const kept = paths.filter(isImportablePath);
  if (kept.length === 0) {
    toast.error(IMPORT_TEXTS.unsupported);
    return [];
  }
  let results;
  try {
    results = await commands.import_documents({ paths: kept });
  } catch (error) {
    // A batch that fails at one path keeps the documents before it: the
    // lists must show them before the failure is reported.
    await refresh();
    throw error;
  }
  await refresh();
  const duplicates = results.filter((r) => r.duplicate).length;
  if (duplicates > 0) toast.info(IMPORT_TEXTS.alreadyInLibrary(duplicates));
  void enrichDocuments(enrichmentTargets(kept, results), refresh);
  return results.filter((r) => !r.duplicate).map((r) => r.document);
}
