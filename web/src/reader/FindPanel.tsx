// Find in the open document: a debounced, abortable search whose results
// jump to their place, listed as they are found. Used inside the reader
// sidebar or on its own.
import { X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { cn } from "../ui/cn";
import { Spinner } from "../ui/spinner";

export interface FindResult {
  id: string;
  label: string;
  pre: string;
  match: string;
  post: string;
}

export const FIND_DELAY_MS = 250;
export const FIND_LIMIT = 500;

/** A reader's search: the results of `query`, or a rejection (an AbortError
 * once `signal` aborts). A search that takes a while may hand the results
 * found so far to `onFound` as it goes; the answer is the whole list. */
export type FindSearch<R extends FindResult> = (query: string, signal: AbortSignal, onFound?: (found: R[]) => void) => Promise<R[]>;

export interface FindPanelProps<R extends FindResult> {
  search: FindSearch<R>;
  onJump: (result: R) => void;
  onClose?: () => void;
  embedded?: boolean;
}

export function FindPanel<R extends FindResult>({ search, onJump, onClose, embedded = false }: FindPanelProps<R>) {
  const [input, setInput] = useState("");
  const [results, setResults] = useState<R[] | null>(null);
  const [running, setRunning] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const searchRef = useRef(search);
  searchRef.current = search;

  useEffect(() => field.current?.focus(), []);

  useEffect(() => {
    const query = input.trim();
    if (query.length < 2) {
      setResults(null);
      setRunning(false);
      return;
    }
    const controller = new AbortController();
    const timer = setTimeout(() => {
      setRunning(true);
      const showSoFar = (found: R[]) => {
        if (!controller.signal.aborted) setResults(found);
      };
      searchRef.current(query, controller.signal, showSoFar).then(
        (found) => {
          if (controller.signal.aborted) return;
          setResults(found);
          setRunning(false);
        },
        () => {
          if (!controller.signal.aborted) setRunning(false);
        },
      );
    }, FIND_DELAY_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [input]);

  return (
    <div className={cn("flex min-h-0 flex-col gap-2 p-2", embedded ? "w-full" : "w-[288px] border-r border-border")}>
      <div className="flex items-center gap-1">
        <input
          ref={field}
          value={input}
          placeholder="Find in document…"
          aria-label="Find in document…"
          onChange={(event) => setInput(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Escape" && onClose) {
              event.preventDefault();
              onClose();
            }
          }}
          className="h-8 min-w-0 flex-1 rounded-md border border-input bg-background px-2 text-sm"
        />
        {running && <Spinner label="Searching" />}
        {onClose && (
          <button type="button" aria-label="Close search" onClick={onClose} className="rounded p-1 hover:bg-accent">
            <X className="size-4" />
          </button>
        )}
      </div>
      {results && (results.length > 0 || !running) && (
        <p className="text-xs text-muted-foreground" role="status">
          {results.length === 0 ? "No matches" : `${results.length} match${results.length === 1 ? "" : "es"}`}
        </p>
      )}
      <ul className="min-h-0 flex-1 overflow-y-auto">
        {results?.map((result) => (
          <li key={result.id}>
            <button
              type="button"
              onClick={() => onJump(result)}
              className="line-clamp-2 w-full rounded px-1.5 py-1 text-left text-sm hover:bg-accent"
            >
              <span className="mr-1.5 font-mono text-[0.7rem] text-muted-foreground">{result.label}</span>
              {result.pre}
              <mark className="rounded-sm bg-[var(--highlight-yellow)] text-inherit">{result.match}</mark>
              {result.post}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
