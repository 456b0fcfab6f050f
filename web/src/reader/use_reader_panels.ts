// What the two readers share around their document: the sidebar (its tab
// remembered per document), recall mode with the excerpts revealed in it,
// and the keys and page events that open find and toggle recall.
import { useCallback, useEffect, useRef, useState } from "react";
import { WINDOW_EVENTS, onWindowEvent } from "../lib/window_events";
import { isChord } from "../lib/keys";
import { readSidebarTab, writeSidebarTab, type SidebarTab } from "./ReaderSidebar";

export interface ReaderPanels {
  sidebar: SidebarTab | null;
  /** Shows `tab` (null closes the sidebar) and remembers it for the document. */
  openSidebar: (tab: SidebarTab | null) => void;
  /** Shows find without remembering it: the next opening shows the tab before. */
  showFind: () => void;
  recall: boolean;
  revealed: ReadonlySet<string>;
  /** Recall on or off; either way every excerpt is hidden again. */
  toggleRecall: () => void;
  reveal: (cardId: string) => void;
}

export function useReaderPanels(documentId: string): ReaderPanels {
  const [sidebar, setSidebar] = useState<SidebarTab | null>(() => readSidebarTab(documentId));
  const [recall, setRecall] = useState(false);
  const [revealed, setRevealed] = useState<ReadonlySet<string>>(new Set());
  const openSidebar = useCallback(
    (tab: SidebarTab | null) => {
      setSidebar(tab);
      writeSidebarTab(documentId, tab);
    },
    [documentId],
  );
  const showFind = useCallback(() => setSidebar("find"), []);
  const toggleRecall = useCallback(() => {
    setRecall((on) => !on);
    setRevealed(new Set());
  }, []);
  const reveal = useCallback((cardId: string) => setRevealed((old) => new Set(old).add(cardId)), []);
  return { sidebar, openSidebar, showFind, recall, revealed, toggleRecall, reveal };
}

/** Ctrl+F (find) and Ctrl+R (recall, never the web view's reload) for a
 * reader's own key handler; answers whether the key was one of them. */
export function takeReaderChord(event: KeyboardEvent, panels: Pick<ReaderPanels, "showFind" | "toggleRecall">): boolean {
  if (isChord(event, "KeyF")) {
    event.preventDefault();
    panels.showFind();
    return true;
  }
  if (isChord(event, "KeyR")) {
    event.preventDefault();
    panels.toggleRecall();
    return true;
  }
  return false;
}

/** The page events that stand for those keys when they were pressed where
 * the reader's handler does not see them (inside the e-book's frame). With
 * `recall` false only find is listened for. */
export function useReaderPanelEvents(panels: Pick<ReaderPanels, "showFind" | "toggleRecall">, { recall }: { recall: boolean }): void {
  const latest = useRef(panels);
  latest.current = panels;
  useEffect(() => {
    const stopFind = onWindowEvent(WINDOW_EVENTS.find, () => latest.current.showFind());
    const stopRecall = recall ? onWindowEvent(WINDOW_EVENTS.recall, () => latest.current.toggleRecall()) : () => {};
    return () => {
      stopFind();
      stopRecall();
    };
  }, [recall]);
}
