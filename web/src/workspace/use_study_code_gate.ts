// When the study pane may load its code. A workspace that opens with a
// reader draws the book's first page first: the pane's code (the map's above
// all) waits until the reader tells it has shown its document, and is then
// prefetched in an idle moment, so that a tab shown later opens at once. A
// workspace that opens on the map alone, or whose view or tab the user
// changes, loads it straight away; a reader that never tells is waited for
// only so long.
import { useCallback, useEffect, useRef, useState } from "react";
import { whenIdle } from "../lib/idle_work";
import type { WorkspaceView } from "../lib/search_params";
import type { StudyTab } from "./layout_store";
import { prefetchStudyCode } from "./study_code";

/** The longest the study pane waits for the reader's first view, ms: as
 * long as the PDF reader holds back its own background work for page 1. */
export const READER_FIRST_VIEW_WAIT_MS = 10_000;

export interface StudyCodeGate {
  /** True while the shown study tab should not ask for its code yet. */
  held: boolean;
  /** The reader calls this once it has shown its document (or given up). */
  readerShown: () => void;
}

/** `view` is null until the workspace knows its documents (before, every
 * workspace would look like the map alone). */
export function useStudyCodeGate(view: WorkspaceView | null, tab: StudyTab): StudyCodeGate {
  const [released, setReleased] = useState(false);
  const opening = useRef<{ view: WorkspaceView; tab: StudyTab } | null>(null);
  if (view !== null && opening.current === null) opening.current = { view, tab };
  const opened = opening.current;
  if (!released && opened !== null && (view === "map" || view !== opened.view || tab !== opened.tab)) setReleased(true);

  const tabNow = useRef(tab);
  tabNow.current = tab;
  const known = opened !== null;
  useEffect(() => {
    if (!known) return;
    if (released) return whenIdle(() => prefetchStudyCode(tabNow.current));
    const timer = setTimeout(() => setReleased(true), READER_FIRST_VIEW_WAIT_MS);
    return () => clearTimeout(timer);
  }, [known, released]);

  const readerShown = useCallback(() => setReleased(true), []);
  return { held: !released, readerShown };
}
