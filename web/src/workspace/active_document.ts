// Which document of the notebook is open and which pane view shows.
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
