// The canvas's history as a hook: one History per mounted canvas, cleared
// whenever the notebook changes, whose every failure goes to one error
// callback and then answers false.
import { useEffect, useMemo, useRef, useSyncExternalStore } from "react";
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

export function useCanvasHistory(notebookId: string, onError: (error: unknown) => void): CanvasHistory {
  const historyRef = useRef<History | null>(null);
  historyRef.current ??= new History();
  const history = historyRef.current;
  const state = useSyncExternalStore(
    (listener) => history.subscribe(listener),
    () => history.state(),
  );
  const errorRef = useRef(onError);
  errorRef.current = onError;

  useEffect(() => {
    history.clear();
  }, [history, notebookId]);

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
