// A pane whose code is a chunk of its own: drawn at once when the chunk is
// in, else a quiet placeholder filling the same room (so nothing around it
// moves) until it is, and drawn in the very render after the chunk arrives.
// (`React.lazy` under Suspense would suspend for a turn even for code
// already in, and React reveals content that resolves after its fallback
// only some hundreds of milliseconds after that fallback appeared.) While
// `hold` is set the chunk is not asked for, so that its evaluation cannot
// fall before something more urgent. A chunk that fails to load is thrown
// to the screen's error boundary, as a screen's own code would be.
import { useEffect, useState, type ReactNode } from "react";
import type { LoadedOnce } from "../lib/loaded_once";

export interface PaneCodeProps<T> {
  code: LoadedOnce<T>;
  hold?: boolean;
  /** What the placeholder says; nothing by default. */
  waitingText?: string;
  children: (loaded: T) => ReactNode;
}

type Loading<T> = { value: T | null; failure: { error: unknown } | null };

export function PaneCode<T>({ code, hold = false, waitingText, children }: PaneCodeProps<T>) {
  const [state, setState] = useState<Loading<T>>(() => ({ value: code.current(), failure: null }));
  const value = state.value ?? code.current();

  useEffect(() => {
    if (hold || value !== null) return;
    let live = true;
    code.load().then(
      (loaded) => live && setState({ value: loaded, failure: null }),
      (error: unknown) => live && setState({ value: null, failure: { error } }),
    );
    return () => {
      live = false;
    };
  }, [code, hold, value]);

  if (state.failure) throw state.failure.error;
  if (value === null) {
    return (
      <div data-testid="pane-code-pending" aria-busy="true" className="h-full w-full">
        {waitingText && <p className="p-6 text-sm text-muted-foreground">{waitingText}</p>}
      </div>
    );
  }
  return <>{children(value)}</>;
}
