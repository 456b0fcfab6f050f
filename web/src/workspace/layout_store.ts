// The workspace layout of one notebook, kept in local storage: the active
// document, the pane view, the study pane's tab and the split of the width.
//
// A stored record counts only when its view and split pass their checks;
// otherwise the whole default is used. A bad tab or document alone falls
// back on its own. Every change rereads the record, replaces one field and
// writes it back, so two screens changing different fields do not undo each
// other; a refusing storage is ignored.
import type { WorkspaceView } from "../lib/search_params";
import { STORAGE_KEYS } from "../lib/storage_keys";

export type StudyTab = "map" | "excerpts" | "ask";

export interface WorkspaceSplit {
  reader: number;
  map: number;
}

export interface WorkspaceLayout {
  activeDocumentId: string | null;
  paneView: WorkspaceView;
  studyPaneTab: StudyTab;
  split: WorkspaceSplit;
}

export const DEFAULT_LAYOUT: WorkspaceLayout = {
  activeDocumentId: null,
  paneView: "split",
  studyPaneTab: "map",
  split: { reader: 62, map: 38 },
};

const finiteIn = (value: unknown, low: number, high: number): value is number =>
  typeof value === "number" && Number.isFinite(value) && value >= low && value <= high;

export function isSplitValid(split: unknown): split is WorkspaceSplit {
  if (typeof split !== "object" || split === null) return false;
  const { reader, map } = split as Record<string, unknown>;
  return finiteIn(reader, 30, 80) && finiteIn(map, 20, 70) && Math.abs(reader + map - 100) <= 0.01;
}

/** The layout a stored text stands for. */
export function parseLayout(text: string | null): WorkspaceLayout {
  if (text === null) return DEFAULT_LAYOUT;
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return DEFAULT_LAYOUT;
  }
  if (typeof raw !== "object" || raw === null) return DEFAULT_LAYOUT;
  const record = raw as Record<string, unknown>;
  const view = record.paneView;
  if ((view !== "split" && view !== "reader" && view !== "map") || !isSplitValid(record.split)) return DEFAULT_LAYOUT;
  const tab = record.studyPaneTab;
  const doc = record.activeDocumentId;
  return {
    activeDocumentId: typeof doc === "string" && doc !== "" ? doc : null,
    paneView: view,
    studyPaneTab: tab === "map" || tab === "excerpts" || tab === "ask" ? tab : "map",
    split: { reader: record.split.reader, map: record.split.map },
  };
}

export function readLayout(notebookId: string): WorkspaceLayout {
  try {
    return parseLayout(window.localStorage.getItem(STORAGE_KEYS.workspaceLayout(notebookId)));
  } catch {
    return DEFAULT_LAYOUT;
  }
}

/** Rereads the stored record, replaces one field and writes it back;
 * answers the layout as written. */
export function updateLayout<K extends keyof WorkspaceLayout>(notebookId: string, field: K, value: WorkspaceLayout[K]): WorkspaceLayout {
  const next = { ...readLayout(notebookId), [field]: value };
  try {
    window.localStorage.setItem(STORAGE_KEYS.workspaceLayout(notebookId), JSON.stringify(next));
  } catch {
    // The layout is a preference: losing it costs nothing else.
  }
  return next;
}
