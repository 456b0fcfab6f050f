// The link of a shelf card into its document. The router's own `Link`
// subscribes to the router's state and builds its location twice as it
// mounts (about a millisecond a card in a profile), and a filter keystroke
// mounts a screenful of cards at once. A document's address is plain, so
// the card writes it itself and hands a plain click to the router, as
// `Link` does; a click with a modifier key is left to the browser. `Link`
// would also preload the route on hover, but the document route does
// nothing on a preload (it only redirects, and not on a mere hover).
import type { MouseEvent, ReactNode } from "react";
import { useRouter } from "@tanstack/react-router";

export function documentHref(documentId: string): string {
  return "/document/" + encodeURIComponent(documentId);
}

export function DocumentLink({ documentId, className, children }: { documentId: string; className: string; children: ReactNode }) {
  const router = useRouter();
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey || event.ctrlKey || event.shiftKey) return;
    event.preventDefault();
    void router.navigate({ to: "/document/$documentId", params: { documentId } });
  };
  return (
    <a href={documentHref(documentId)} onClick={open} className={className}>
      {children}
    </a>
  );
}
