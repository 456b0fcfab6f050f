// The canvas's history as a hook: one History per notebook, kept while the
// canvas is mounted again for the same notebook (the Map tab mounts it
// afresh on every return, and the steps recorded before would otherwise be
// gone: a card deleted on the map could no longer be brought back) and
// cleared when a canvas of another notebook asks for its own. Every failure
// goes to one error callback and then answers false.
import { useMemo, useRef, useSyncExternalStore } from "react";
import { History, type HistoryState, type HistoryStep } from "./history";

export interface CanvasHistory extends HistoryState {
  execute: (step: HistoryStep | null) => Promise<boolean>;
  /** Several steps as one operation (see History.series); each step's
   * failure goes to the error callback and the series goes on. */
  series: (run: (execute: (step: HistoryStep | null) => Promise<boolean>) => Promise<unknown>) => Promise<boolean>;
  recordApplied: (step: HistoryStep) => boolean;
  undo: () => Promise<boolean>;
  redo: () => Promise<boolean>;
}

/** The history of the notebook whose canvas asked last. */
let kept: { notebookId: string; history: History } | null = null;

function historyOf(notebookId: string): History {
  if (kept?.notebookId !== notebookId) {
    // An operation still in flight for the other notebook is not recorded.
    kept?.history.clear();
    kept = { notebookId, history: new History() };
  }
  return kept.history;
}

export function useCanvasHistory(notebookId: string, onError: (error: unknown) => void): CanvasHistory {
  const history = historyOf(notebookId);
  const state = useSyncExternalStore(
    (listener) => history.subscribe(listener),
    () => history.state(),
  );
  const errorRef = useRef(onError);
  errorRef.current = onError;

  const operations = useMemo(() => historyOperations(history, (error) => errorRef.current(error)), [history]);

  return { ...state, ...operations };
}

/** The history's operations, each failure reported to `onError` and
 * answered false. */
export function historyOperations(history: History, onError: (error: unknown) => void): Omit<CanvasHistory, keyof HistoryState> {
  const reported = async (run: () => Promise<boolean>) => {
    try {
      return await run();
    } catch (error) {
      onError(error);
      return false;
    }
  };
  return {
    execute: (step) => (step ? reported(() => history.execute(step)) : Promise.resolve(false)),
    series: (run) => reported(() => history.series((execute) => run((step) => (step ? reported(() => execute(step)) : Promise.resolve(false))))),
    recordApplied: (step) => history.recordApplied(step),
    undo: () => reported(() => history.undo()),
    redo: () => reported(() => history.redo()),
  };
}
