// The `card` search parameter: a link from the search screen, the review
// screen, the activity panels or the command palette asking the workspace
// to open one card's source. It is served once, and then the address keeps
// only where the user came from.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useRef } from "react";
import type { Card } from "../ipc/records";
import type { NotebookSearch, WorkspaceView } from "../lib/search_params";

/** The address once its card was served: only `from` stays, so the back
 * button still knows where to go. */
export function afterCardServed(search: NotebookSearch): NotebookSearch {
  return search.from === undefined ? {} : { from: search.from };
}

export interface CardParameter {
  /** The route's `card` and `view`. */
  card: string | undefined;
  view: WorkspaceView | undefined;
  /** The notebook's cards; undefined until they are loaded. */
  cards: Card[] | undefined;
  openSource: (card: Card) => void;
  /** Keeps the view the address asked for in the workspace's layout, since
   * the address is about to forget it: a view that changed back would mount
   * the reader afresh and lose the jump just made. (The address's document
   * is already kept as the active one.) */
  keepView: (view: WorkspaceView) => void;
}

export function useCardParameter({ card, view, cards, openSource, keepView }: CardParameter) {
  const navigate = useNavigate();
  // Read when the timer fires, so a card list refreshed in the meantime
  // neither delays the jump nor runs it on stale cards.
  const latest = useRef({ cards, openSource, view, keepView });
  latest.current = { cards, openSource, view, keepView };
  const served = useRef<string | null>(null);
  const loaded = cards !== undefined;
  // The effect waits for the cards to be loaded, not for each fresh list,
  // so a refresh does not cancel its timer; it runs again only for another
  // card (which replaces a jump not yet made) or on unmount.
  useEffect(() => {
    if (card === undefined || !loaded || served.current === card) return;
    const timer = setTimeout(() => {
      served.current = card;
      const now = latest.current;
      if (now.view !== undefined) now.keepView(now.view);
      const found = now.cards?.find((c) => c.id === card);
      if (found) now.openSource(found);
      void navigate({ to: ".", search: afterCardServed, replace: true });
    }, 500);
    return () => clearTimeout(timer);
  }, [card, loaded, navigate]);
}
