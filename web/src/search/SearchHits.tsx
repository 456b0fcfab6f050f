// The search screen's result lists. Snippets are drawn from text nodes with
// the matched words marked: whatever a book or card holds stays text.
import { memo, startTransition, useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import type { ContentSearchHit, Document, Notebook } from "../ipc";
import { cardTitle } from "../cards";
import { whenIdle } from "../lib/idle_work";
import { Snippet } from "../ui/snippet";
import { firstScreen, spaceBelow } from "./first_screen";
import { drawRows, firstStep, shownHits, type GroupRow } from "./hit_rows";
import { CARDS_SHOWN, CONTENT_SHOWN, firstHits, type CardResults, type ContentResults } from "./search_results";

function MoreNotice({ shown }: { shown: number }) {
  return <p className="mb-3 text-xs text-muted-foreground">Showing the {shown} best matches — narrow the search to see further.</p>;
}

const HIT = "flex w-full min-w-0 flex-col gap-0.5 rounded-md px-3 py-2 text-left text-sm wrap-anywhere hover:bg-accent";

// A new answer draws first what its frame needs (see `drawRows`): a
// screenful, into the elements of hits that left where it can; the rest
// follows once that frame is out and the page is idle.
//
// The groups drawn later are mostly below the window: each skips its style,
// layout and paint until it comes near the view. Until drawn once it counts
// as this tall (a heading and one-line hits); after that, as tall as it was
// drawn. Skipping needs paint containment, which would clip a focused hit's
// outline at the group's edges: the group reaches 4 px past its hits on
// every side (its padding given back by its margins), so the outline stays
// inside it. The first screen's groups skip nothing, so the browser has no
// second pass to find which of them are in view.
const GROUP = "-mx-1 -mt-1 mb-3 px-1 py-1";
const LATER_GROUP = `${GROUP} [content-visibility:auto]`;
const groupSize = (hits: number) => ({ containIntrinsicSize: `auto ${24 + 54 * hits}px` });

type OpenHit = (hit: ContentSearchHit) => void;

// A hit the next answer holds too keeps its element and is not drawn again:
// typing on usually leaves the best hits where they were. A new hit is drawn
// into the element of one that left, where there is one.
const ContentHit = memo(
  function ContentHit({ hit, open }: { hit: ContentSearchHit; open: OpenHit }) {
    return (
      <li>
        <button type="button" className={HIT} onClick={() => open(hit)}>
          <span className="text-xs text-muted-foreground">Page {hit.page}</span>
          <Snippet text={hit.snippet} />
        </button>
      </li>
    );
  },
  (a, b) => a.open === b.open && a.hit.page === b.hit.page && a.hit.documentId === b.hit.documentId && a.hit.snippet === b.hit.snippet,
);

/** The result list of the page texts. It stays mounted from one answer to
 * the next, `query` naming the one it shows: the hits of a document's page
 * that both answers hold keep their elements, and new hits and groups are
 * drawn into the elements of those that left. */
export const ContentHits = memo(function ContentHits({
  query,
  results,
  documents,
}: {
  query: string;
  results: ContentResults;
  documents: readonly Document[];
}) {
  const navigate = useNavigate();
  const open = useCallback<OpenHit>(
    (hit) => void navigate({ to: "/document/$documentId", params: { documentId: hit.documentId }, search: { page: hit.page, from: "search" } }),
    [navigate],
  );
  // The groups as last drawn, and the list's element: where the next
  // answer's list begins.
  const drawnRows = useRef<readonly GroupRow[]>([]);
  const lastKey = useRef(0);
  const list = useRef<HTMLElement | null>(null);
  const keepList = useCallback((element: HTMLElement | null) => {
    list.current = element;
  }, []);
  const [completed, setCompleted] = useState<ContentResults | null>(null);
  const screen = useMemo(() => firstScreen(results.groups.map((g) => g.hits.length), spaceBelow(list.current)), [results]);
  const step = useMemo(() => firstStep(results, screen.hits, shownHits(drawnRows.current)), [results, screen]);
  const waiting = completed !== results && (results.shown > step.count || step.stale);
  const rows = drawRows({
    before: drawnRows.current,
    drawn: firstHits(results, waiting ? step.count : results.shown),
    screen,
    partial: waiting,
    fresh: () => `${++lastKey.current}`,
  });
  useLayoutEffect(() => {
    drawnRows.current = rows;
  });
  // Set up in the answer's own task, so the rest waits for that frame only.
  useLayoutEffect(() => {
    if (waiting) return whenIdle(() => startTransition(() => setCompleted(results)));
  }, [waiting, results]);
  if (results.shown === 0) {
    const searchable = documents.filter((d) => d.contentIndexedAt !== null).length;
    const unindexed = documents.length - searchable;
    return (
      <p ref={keepList} data-query={query} className="py-10 text-center text-sm text-muted-foreground">
        {unindexed > 0
          ? `No matches in ${searchable} indexed sources. ${unindexed} sources are not indexed yet.`
          : "No matches in indexed document text"}
      </p>
    );
  }
  return (
    <div ref={keepList} data-testid="content-results" data-query={query}>
      {results.more && <MoreNotice shown={CONTENT_SHOWN} />}
      {rows.map((row) => (
        <section
          key={row.key}
          className={row.later ? LATER_GROUP : GROUP}
          style={row.later ? groupSize(row.group.hits.length) : undefined}
        >
          <h3 className="mb-1 flex items-center justify-between px-3 text-sm font-semibold">
            <span className="truncate">{row.group.title}</span>
            <span className="text-xs font-normal text-muted-foreground">{row.group.hits.length}</span>
          </h3>
          <ul>
            {row.hits.map(({ key, hit }) => (
              <ContentHit key={key} hit={hit} open={open} />
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
});

export const CardHits = memo(function CardHits({ results, notebooks }: { results: CardResults; notebooks: readonly Notebook[] }) {
  const navigate = useNavigate();
  if (results.hits.length === 0) {
    return <p className="py-10 text-center text-sm text-muted-foreground">No cards match the current search and notebook filter</p>;
  }
  return (
    <div data-testid="card-results">
      {results.more && <MoreNotice shown={CARDS_SHOWN} />}
      <ul>
        {results.hits.map(({ card, snippet }) => (
          <li key={card.id}>
            <button
              type="button"
              className={HIT}
              onClick={() =>
                void navigate({ to: "/notebook/$notebookId", params: { notebookId: card.notebookId }, search: { card: card.id, from: "search" } })
              }
            >
              <span className="text-xs text-muted-foreground">{notebooks.find((n) => n.id === card.notebookId)?.title ?? "Card"}</span>
              {(card.displayTitle ?? "").trim() !== "" && <span className="font-medium">{cardTitle(card)}</span>}
              <Snippet text={snippet} />
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
});
