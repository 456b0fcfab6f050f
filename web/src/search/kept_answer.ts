// The answer a result list shows: the query's own once it is there, and
// until then the answer of the query before it. A new query's list replaces
// the old one when its answer comes, not with a waiting text in between:
// that render (taking the old list down) and its frame ran while the
// backend searched and held up the page's taking of the answer, and the
// user saw the list blink. The waiting text is for the first answer only.
import { useRef } from "react";

export interface KeptAnswer<T> {
  /** The query this is the answer of. */
  query: string;
  data: T;
}

/** The answer to show for `query` (null while nothing is searched, which
 * forgets the last answer), given the query's own answer when it has one.
 * The same object at each render until the answer changes, so that what is
 * drawn from it can be kept. */
export function useKeptAnswer<T>(query: string | null, data: T | undefined): KeptAnswer<T> | null {
  const kept = useRef<KeptAnswer<T> | null>(null);
  // Remembered during the render: what it holds depends on the query and
  // its answer alone, so a render that is thrown away leaves nothing wrong.
  if (query === null) kept.current = null;
  else if (data !== undefined && (kept.current?.query !== query || kept.current.data !== data)) kept.current = { query, data };
  return kept.current;
}
