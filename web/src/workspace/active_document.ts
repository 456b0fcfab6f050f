// Which document of the notebook is open, which pane view shows, and the
// reading progress the source switcher prints.
import type { Document } from "../ipc/records";
import type { WorkspaceView } from "../lib/search_params";

/** The `doc` parameter, else the stored one, when attached; else the
 * first attached document; else none. */
export function chooseActiveDocument(documents: readonly Document[], fromRoute: string | undefined, stored: string | null): Document | null {
  const candidate = fromRoute ?? stored;
  return documents.find((document) => document.id === candidate) ?? documents[0] ?? null;
}

/** The route's view, else the stored one; always the map without a document. */
export function choosePaneView(fromRoute: WorkspaceView | undefined, stored: WorkspaceView, hasDocument: boolean): WorkspaceView {
  if (!hasDocument) return "map";
  return fromRoute ?? stored;
}

/** Progress from 0 to 1, or null when unknown. */
export function readingProgress(document: Pick<Document, "kind" | "pageCount" | "readingPosition">): number | null {
  if (!document.readingPosition) return null;
  let position: unknown;
  try {
    position = JSON.parse(document.readingPosition);
  } catch {
    return null;
  }
  const clamp = (n: number) => Math.min(1, Math.max(0, n));
  if (typeof position !== "object" || position === null) return null;
  const record = position as Record<string, unknown>;
  if (record.kind === "epub" && typeof record.fraction === "number" && Number.isFinite(record.fraction)) return clamp(record.fraction);
  if (record.kind === "pdf" && typeof record.page === "number" && document.pageCount) {
    const offset = typeof record.offset === "number" && Number.isFinite(record.offset) ? record.offset : 0;
    return clamp((record.page + offset - 1) / document.pageCount);
  }
  return null;
}
