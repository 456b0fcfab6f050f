// The canvas's history as a hook: one History per mounted canvas, cleared
// whenever the notebook changes, whose every failure goes to one error
// callback and then answers false.
import { useEffect, useMemo, useRef, useSyncExternalStore } from "react";
import { History, type HistoryState, type HistoryStep } from "./history";

export interface CanvasHistory extends HistoryState {
  execute: (step: HistoryStep | null) => Promise<boolean>;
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

  const operations = useMemo(() => {
    const reported = async (run: () => Promise<boolean>) => {
      try {
        return await run();
      } catch (error) {
        errorRef.current(error);
        return false;
      }
    };
    return {
      execute: (step: HistoryStep | null) => (step ? reported(() => history.execute(step)) : Promise.resolve(false)),
      recordApplied: (step: HistoryStep) => history.recordApplied(step),
      undo: () => reported(() => history.undo()),
      redo: () => reported(() => history.redo()),
    };
  }, [history]);

  return { ...state, ...operations };
}
