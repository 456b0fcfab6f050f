// The workspace's layout as the screen uses it: the record stored per
// notebook, the route's `doc` and `view` over it, and the changes the
// header, the keys and the panes make (each stored, the view also written
// to the route). The rules for reading and checking the record live in
// layout_store.ts, the choice of document and view in active_document.ts.
import { useNavigate } from "@tanstack/react-router";
import { useCallback, useEffect, useState } from "react";
import type { Document } from "../ipc/records";
import type { WorkspaceView } from "../lib/search_params";
import { chooseActiveDocument, choosePaneView } from "./active_document";
import { readLayout, updateLayout, type StudyTab, type WorkspaceLayout } from "./layout_store";

export function useWorkspaceLayout(notebookId: string, documents: readonly Document[], route: { doc?: string; view?: WorkspaceView }) {
  const navigate = useNavigate();
  const [layout, setLayout] = useState<WorkspaceLayout>(() => readLayout(notebookId));
  const store = useCallback(<K extends keyof WorkspaceLayout>(field: K, value: WorkspaceLayout[K]) => setLayout(updateLayout(notebookId, field, value)), [notebookId]);

  // The `doc` parameter is also remembered as the active document.
  useEffect(() => {
    if (route.doc !== undefined && route.doc !== readLayout(notebookId).activeDocumentId) store("activeDocumentId", route.doc);
  }, [route.doc, notebookId, store]);

  const active = chooseActiveDocument(documents, route.doc, layout.activeDocumentId);
  const view = choosePaneView(route.view, layout.paneView, active !== null);

  const setView = (next: WorkspaceView) => {
    store("paneView", next);
    void navigate({ to: ".", search: (prev) => ({ ...prev, view: next }), replace: true });
  };
  const makeActive = (id: string | null) => {
    store("activeDocumentId", id);
    if (route.doc !== undefined) void navigate({ to: ".", search: (prev) => ({ ...prev, doc: undefined }), replace: true });
  };
  const setTab = (tab: StudyTab) => store("studyPaneTab", tab);
  // Showing the Ask tab needs the study pane on screen; hiding it returns to the map.
  const toggleAsk = () => {
    if (layout.studyPaneTab === "ask") {
      setTab("map");
      return;
    }
    setTab("ask");
    if (view === "reader") setView(active ? "split" : "map");
  };

  return { layout, store, active, view, setView, makeActive, setTab, toggleAsk };
}
